#!/usr/bin/env bash
# pnmhost's manual is one text, docs/pnmhost.md, and the manual page is made from it by the build
# (scripts/manual_page). This check holds the three faces of it together:
#
#   check_manual.sh BUILD_DIR DIR [WINE_RUN]
#
#   - the page the build made says every word of docs/pnmhost.md, in its order (nothing of the
#     manual is lost on the way);
#   - every option, command and exit status that pnmhost's own --help texts give is in the page's
#     OPTIONS, its sections and its EXIT STATUS, and every option the page lists is one pnmhost's
#     help gives;
#   - the maker refuses what it cannot show (a table, a numbered list, a heading too deep) rather
#     than drop it.
# With WINE_RUN (the windows-x86 build) the help texts are pnmhost.exe's under wine.
set -euo pipefail
export LC_ALL=C

. "$(dirname "$0")/check_start.sh" "$@"
source_root=$(cd "$(dirname "$0")/../.." && pwd)
manual=$source_root/docs/pnmhost.md
maker=$source_root/scripts/manual_page
page=$build/tools/pnmhost/pnmhost.1
[ -f "$page" ] || fail "the build made no manual page at $page"

rm -rf "$dir"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

# The page as a reader sees it, one long line per paragraph; its header and footer lines go.
groff -man -Tutf8 -rLL=1000n -rcR=1 -P-cbou "$page" 2>"$dir/groff.err" | sed '1d;$d' >"$dir/page.txt"
[ ! -s "$dir/groff.err" ] || fail "groff: $(cat "$dir/groff.err")"

# Every word of the Markdown, without its markup, must come in the rendered page in the same
# order; the page may hold more (the DESCRIPTION heading, the page a link leads to).
perl -CSD -e '
    use strict; use warnings;
    my ($manual, $page) = @ARGV;
    sub words {
        my ($text) = @_;
        # groff shows hyphens, minus signs and quotes as their typographic forms.
        $text =~ s/[\x{2010}\x{2212}]/-/g;
        $text =~ s/[\x{2018}\x{2019}]/\x27/g;
        $text =~ s/[\x{201C}\x{201D}]/"/g;
        $text =~ s/[^\x00-\x7f]+/ /g;
        # A link names its page after its text, before the stop that ends the sentence: words
        # are compared without the marks around them.
        return grep { length } map { s/^[[:punct:]]+|[[:punct:]]+$//gr } split /\s+/, lc $text;
    }
    open(my $m, "<:encoding(UTF-8)", $manual) or die "$manual: $!";
    my $markdown = do { local $/; <$m> };
    # The title is the page header, which is not compared.
    $markdown =~ s/\A# .*\n//;
    $markdown =~ s/^```.*$//mg;
    $markdown =~ s/^#+ //mg;
    # An item that opens with its options or numbers is a tagged paragraph, without the colon.
    $markdown =~ s/^- ((?:`[^`]+`|\d+(?: \+ N)?)(?:, (?:`[^`]+`|\d+))*): /$1 /mg;
    $markdown =~ s/^\s*- //mg;
    $markdown =~ s/\[([^\]]+)\]\([^)\s]+\)/$1/g;
    $markdown =~ s/\*\*|`//g;
    open(my $p, "<:encoding(UTF-8)", $page) or die "$page: $!";
    my @rendered = words(do { local $/; <$p> });
    my $at = 0;
    for my $word (words($markdown)) {
        $at++ while $at < @rendered && $rendered[$at] ne $word;
        if ($at == @rendered) {
            print "the manual page lacks \"$word\" or has it out of order\n";
            exit 1;
        }
        $at++;
    }
' "$manual" "$dir/page.txt" >"$dir/words.txt" || fail "$(cat "$dir/words.txt")"

# What pnmhost's help says, against what the page lists.
for command in "" info check convert; do
    # shellcheck disable=SC2086
    pnmhost $command --help >>"$dir/help.txt" || fail "pnmhost $command --help failed"
done
# Options: every one in a usage line, and the first of each option line ("  -h, --help  ..."),
# not the ones the prose mentions of other programs (find -print0).
help_options=$(perl -ne '
    if (/^(usage:|\s+pnmhost |\s{3,}-)/) { print "$1\n" while /(?:^|[\s\[|])(-{1,2}[a-z0-9][a-z0-9-]*)/g }
    elsif (/^  (-[-a-z0-9]+)(?:, (-[-a-z0-9]+))?/) { print "$1\n"; print "$2\n" if defined $2 }
' "$dir/help.txt" | sort -u)
page_options=$(sed -n '/^\.SH "OPTIONS"/,/^\.SH/p' "$page" | sed -n '/^\.TP/{n;p}' |
    sed -e 's/\\f[BRI]//g' -e 's/\\-/-/g' -e 's/\\~/ /g' | grep -o -E -- '-{1,2}[a-z0-9][a-z0-9-]*' |
    sort -u)
[ -n "$help_options" ] || fail "found no options in pnmhost's help"
missing=$(comm -23 <(echo "$help_options") <(echo "$page_options"))
[ -z "$missing" ] || fail "pnmhost's help gives options that the manual's Options do not list: $missing"
unknown=$(comm -13 <(echo "$help_options") <(echo "$page_options"))
[ -z "$unknown" ] || fail "the manual's Options list options that pnmhost's help does not give: $unknown"

# Commands: each one the program's help lists has its own section.
for command in $(sed -n -E 's/^  (info|check|convert) .*/\1/p' "$dir/help.txt" | sort -u); do
    grep -q -x "\.SH \"${command^^}\"" "$page" || fail "the manual page has no section for $command"
done
[ "$(sed -n -E 's/^  (info|check|convert) .*/\1/p' "$dir/help.txt" | sort -u | wc -l)" -eq 3 ] ||
    fail "pnmhost --help lists other commands than info, check and convert"

# Exit statuses: those the help names are the page's, and the page adds only the signal's.
help_statuses=$(sed -n '/^exit status:/,/^$/p' "$dir/help.txt" | grep -o -E '(^|, | )[0-9] ' |
    grep -o -E '[0-9]' | sort -u)
page_statuses=$(sed -n '/^\.SH "EXIT STATUS"/,/^\.SH/p' "$page" | sed -n '/^\.TP/{n;p}' | sort -u)
[ "$help_statuses" = "$(printf '0\n1\n2')" ] || fail "pnmhost --help names the statuses: $help_statuses"
[ "$page_statuses" = "$(printf '0\n1\n128 + N\n2')" ] || fail "the manual names the statuses: $page_statuses"

# The maker refuses what it would lose.
printf '# tool\n\n`tool` - does a thing\n\n## Options\n\n- `--version`: print `tool 1.0`\n' >"$dir/good.md"
perl "$maker" "$dir/good.md" "$dir/good.1" || fail "the maker refused a page it can show"
grep -q -x 'tool \\- does a thing' "$dir/good.1" || fail "the maker wrote: $(cat "$dir/good.1")"
refused() {  # refused NAME TEXT REASON
    printf '# tool\n\n`tool` - does a thing\n\n- `--version`: print `tool 1.0`\n\n%b\n' "$2" >"$dir/$1.md"
    if perl "$maker" "$dir/$1.md" "$dir/$1.1" 2>"$dir/$1.err"; then
        fail "the maker took a page with $1"
    fi
    grep -q -F "$3" "$dir/$1.err" || fail "the maker said of $1: $(cat "$dir/$1.err")"
    [ ! -e "$dir/$1.1" ] || fail "the maker left a page for $1"
}
refused table '| a | b |\n|---|---|' 'a table'
refused numbered '1. first\n2. second' 'a numbered list'
refused star_list '* first\n* second' 'of another kind'
refused html '<br>' 'of another kind'
refused deep_heading '#### Deep' 'a heading of a level'
refused open_fence '```\ncode' 'a fenced block that does not end'
refused open_code 'a `code span' 'a code span that does not end'

rm -rf "$dir"
echo "the manual page says all of docs/pnmhost.md, and every option and status of pnmhost's help"
