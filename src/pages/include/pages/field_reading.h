#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pages/exchange_page.h"
#include "pages/page_fields.h"

namespace kvmaint {

// Reads numeric fields off a page and remembers every one whose number does not fit, so that
// the import can refuse the page instead of storing a wrapped value.
class FieldReader {
 public:
  explicit FieldReader(const ExchangePage& page) : page_(page) {}

  std::string_view Text(int line, int column, int width) const;
  std::string UpperText(int line, int column, int width) const;
  int16_t Int16(int line, int column, int width);
  int64_t Score(int line, int column, int width);
  int16_t Flag(int line, int column) const;
  // The field's page text, read by the import's rules for its type, into the record.
  void Read(const FieldSpec& field, std::span<uint8_t> record);

  // A field whose number did not fit: its page line and its text, trimmed.
  struct Misfit {
    int line;
    std::string text;
  };

  bool AllFit() const { return misfits_.empty(); }
  const std::vector<Misfit>& misfits() const { return misfits_; }

 private:
  void Remember(int line, std::string_view text);

  const ExchangePage& page_;
  std::vector<Misfit> misfits_;
};

}  // namespace kvmaint
