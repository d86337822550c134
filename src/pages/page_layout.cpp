/*
 * Checks a page against the blank template of its kind and compares the field contents of two
 * pages. A layout pairs a filled template with a map of the columns that belong to fields, so
 * fixed text can be told from text that may vary. Both public functions get their layout from
 * LayoutOf and only read it.
 */
#include "pages/page_layout.h"

#include <array>
#include <vector>

#include "pages/champion_page.h"
#include "pages/page_fields.h"
#include "pages/page_reader.h"
#include "pages/top_ten_page.h"
#include "pages/user_page.h"

namespace kvmaint {

namespace {

// The columns of a page's lines that belong to a field, the rest being the template's.
struct Layout {
  ExchangePage template_page;
  std::array<std::array<bool, ExchangePage::kColumns>, ExchangePage::kLines> in_field{};
  std::vector<PageField> fields;

  void Add(const PageField& field) {
    fields.push_back(field);
    for (int column = field.column; column < field.column + field.width; ++column) {
      in_field[static_cast<size_t>(field.line - 1)][static_cast<size_t>(column - 1)] = true;
    }
  }
};

Layout MakeLayout(PageKind kind) {
  Layout layout;
  switch (kind) {
    case PageKind::kUser:
      FillUserTemplate(layout.template_page);
      // Record numbers from 1000 on run over the closing bracket and the dash after it.
      layout.Add(user_page::kRecordNumber);
      break;
    case PageKind::kChampion:
      FillChampionTemplate(layout.template_page);
      break;
    case PageKind::kTopTen:
      FillTopTenTemplate(layout.template_page);
      break;
  }
  for (const FieldSpec& field : PageFields(kind)) {
    layout.Add(field.place);
  }
  return layout;
}

const Layout& LayoutOf(PageKind kind) {
  // The first call builds all three layouts, whichever kind it asks for; they then stay unchanged
  // for the rest of the run.
  static const Layout user = MakeLayout(PageKind::kUser);
  static const Layout champion = MakeLayout(PageKind::kChampion);
  static const Layout top_ten = MakeLayout(PageKind::kTopTen);
  return OfKind(kind, user, champion, top_ten);
}

}  // namespace

std::optional<LayoutDifference> FindLayoutDifference(const ExchangePage& page, PageKind kind) {
  const Layout& layout = LayoutOf(kind);
  for (int line = 2; line <= PageLines(kind); ++line) {
    const std::string_view text = page.Line(line);
    const std::string_view expected = layout.template_page.Line(line);
    const auto& in_field = layout.in_field[static_cast<size_t>(line - 1)];
    for (size_t i = 0; i < text.size(); ++i) {
      if (!in_field[i] && text[i] != expected[i]) {
        return LayoutDifference{line, static_cast<int>(i) + 1};
      }
    }
    // Tested after the line's columns, so a difference inside the line is reported before text
    // that runs past its end.
    if (page.Overflow(line) != 0) {
      return LayoutDifference{line, page.Overflow(line)};
    }
  }
  return std::nullopt;
}

bool SameFieldTexts(const ExchangePage& a, const ExchangePage& b, PageKind kind) {
  for (const PageField& field : LayoutOf(kind).fields) {
    // Text outside the fields has no part in the result.
    if (a.ReadPageField(field.line, field.column, field.width) !=
        b.ReadPageField(field.line, field.column, field.width)) {
      return false;
    }
  }
  return true;
}

}  // namespace kvmaint
