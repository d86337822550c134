# fish completion for kvmaint: the command words, CHAMPION and TOP-TEN after export and edit, and
# the player names of the user file in the current folder after export, edit, reset and delete.
# A name of several words completes whole, typed as words of its own, with backslashes or in
# quotes; fish puts each name in the form its word began in. The names come from `kvmaint list`
# through a pipe, and only in a folder that holds a user file: TAB never creates, changes or
# locks a file, and never touches the terminal.

# The stored names of the user file, one per line, trailing blanks removed.
function __kvmaint_names
    set -l found
    # The tool opens the user file under any case of its name; a missing one would be made.
    for entry in *
        if string match -qi -- karvelon.dat $entry; and test -f $entry; and not test -L $entry
            set found 1
        end
    end
    test -n "$found"; or return 0
    $argv[1] list </dev/null 2>/dev/null |
        string replace -r '\r$' '' |
        string replace -rf '^Record #[0-9]+  ' '' |
        string replace -r '[ \t]+$' '' |
        string match -rv '^$'
end

function __kvmaint_complete
    # The words before the one being completed, without their quotes.
    set -l words (commandline -opc)
    if test (count $words) -eq 1
        printf '%s\n' list export import reset delete edit check restore --version
        return
    end
    set -l command (string lower -- $words[2])
    contains -- $command export edit reset delete; or return
    # The words already typed after the command word, joined by one blank as the tool joins
    # them, in upper case as the tool compares them.
    set -l done_part ''
    for i in (seq 3 (count $words))
        set done_part "$done_part"(string upper -- $words[$i])' '
    end
    if contains -- $command export edit; and test (count $words) -eq 2
        printf '%s\n' CHAMPION TOP-TEN
    end
    # fish compares a name with the word ignoring case, but replaces a quoted word whose case
    # differs by the name in backslashes. In a quoted word, the name therefore follows what is
    # typed (without its quotes) as it stands, and the tool upper-cases it.
    set -l typed ''
    if string match -qr '^[\'"]' -- (commandline -ct)
        set typed (commandline -ct | string unescape)
    end
    set -l length (string length -- "$done_part")
    set -l typed_length (string length -- "$typed")
    for name in (__kvmaint_names (string replace -r '^~' $HOME -- $words[1]))
        if test "$length" -eq 0; or test (string sub -l $length -- $name) = "$done_part"
            set -l rest (string sub -s (math $length + 1) -- $name)
            if test "$typed_length" -gt 0
                and test (string upper -- "$typed") = (string sub -l $typed_length -- $rest)
                set rest "$typed"(string sub -s (math $typed_length + 1) -- $rest)
            end
            printf '%s\n' $rest
        end
    end
end

complete -c kvmaint -f -a '(__kvmaint_complete)'
