/*
 * Holds the help and version texts as character arrays and reports usage errors in one form. Each
 * help is a single literal that the compiler joins from adjacent pieces, which is why the pointer
 * to the manual is a macro: a variable could not be joined in. The header is needed for more than
 * its types, since a const array at namespace scope stays private to its file in C++ unless an
 * extern declaration comes first. Nothing ties these texts to the code that parses the options, so
 * the two are kept in step by hand.
 */
#include "tools/pnmhost/command/usage_text.h"

#include "tools/pnmhost/lines/console_lines.h"

// Each help is a summary; its last line says where the whole manual is (docs/pnmhost.md, from
// which the build makes the manual page).
#define MANUAL_POINTER "\nThe whole manual: man pnmhost, or docs/pnmhost.md.\n"

// The text carries its own line ends, so it is written as it stands; printLine would add one more.
// A doubled backslash keeps an escape visible: the reader sees a backslash and an n where the
// source has \\n, while a single \n ends the line.
const char programUsage[] =
    "usage: pnmhost [--module PATH] COMMAND ...\n"
    "       pnmhost --help | --version\n"
    "\n"
    "commands:\n"
    "  info [--json] FILE...   describe each PNM file as the module reads it, one line per file\n"
    "  check FILE...           decode every row of each file and say what is wrong, and where\n"
    "  convert IN OUT          load IN and save it as OUT, in the variant OUT names\n"
    "  convert --out-dir DIR --to VARIANT [--jobs N] FILE...\n"
    "                          convert many files at once, on N threads\n"
    "  COMMAND --help          more about one command\n"
    "\n"
    "options:\n"
    "  --module PATH    load this module file instead of the one installed with pnmhost\n"
    "  -h, --help       show this text\n"
    "  --version        show pnmhost's version\n"
    "\n"
    "A command's options may stand anywhere after it; \"--\" ends them. A value may follow its\n"
    "option or be joined to it: --to P5 or --to=P5. Where a command takes FILE..., the names may\n"
    "also come from a list: --files-from LIST, one name a line, or NUL-separated with -0 (as\n"
    "find -print0 writes them); LIST \"-\" is standard input.\n"
    "A FILE or IN of \"-\" is standard input, an OUT of \"-\" standard output.\n"
    "In the text lines a name's control bytes are shown as escapes: \\n, \\t, \\033.\n"
    "\n"
    "exit status: 0 everything succeeded, 1 some file was refused or failed, or a line could\n"
    "not be written (\"pnmhost: write error: ...\"), 2 usage error or no usable module\n"
    MANUAL_POINTER;

// The names in parentheses under --json are the keys a script looks up, one set for a described
// file and one for a refused file, so a key renamed in the command needs the same change here.
const char infoUsage[] =
    "usage: pnmhost info [--json] FILE...\n"
    "       pnmhost info [--json] --files-from LIST [-0] [FILE...]\n"
    "\n"
    "Asks the module's fltInfo about each file and prints, one line per file, its magic, plain\n"
    "or raw, width x height, maximum sample value (graymaps and pixmaps), bits per pixel and\n"
    "image size. Refusals go to standard error.\n"
    "\n"
    "  --json    one JSON object per file instead (file, magic, formatCode, plain, width, height,\n"
    "            maxValue, bitsPerPixel, imageSize), refused files included (file, error,\n"
    "            result, meaning)\n"
    "  --files-from LIST\n"
    "            also every file named in LIST, one a line (\"-\": standard input)\n"
    "  -0        the names in LIST end in a NUL byte, as find -print0 writes them\n"
    MANUAL_POINTER;

// The example counts rows from zero: with 17 rows decoded, rows 0 to 16 are there and row 17 is
// the first one missing, so the row named equals the number of good rows.
const char checkUsage[] =
    "usage: pnmhost check FILE...\n"
    "       pnmhost check --files-from LIST [-0] [FILE...]\n"
    "\n"
    "Decodes every row of each file through the module's fltLoad and prints \"fine\" for a\n"
    "file that decodes whole; otherwise says on standard error what went wrong and where,\n"
    "e.g. \"truncated at row 17 of 480\" (17 rows decoded). Exit status 1 when any file fails.\n"
    "Data after the image is named on standard error; the module reads one image per file.\n"
    "\n"
    "  --files-from LIST\n"
    "            also every file named in LIST, one a line (\"-\": standard input)\n"
    "  -0        the names in LIST end in a NUL byte, as find -print0 writes them\n"
    MANUAL_POINTER;

// A bar inside brackets separates options that exclude each other: --to already says plain or
// binary (P2 or P5 for a graymap). For --scale-levels, take a maximum of 15: level 15 is kept as
// 15 of 255 without the option, nearly black, and becomes 255 with it.
const char convertUsage[] =
    "usage: pnmhost convert [-q] IN OUT [--to VARIANT | --ascii] [--scale-levels]\n"
    "       pnmhost convert [-q] --out-dir DIR --to VARIANT [--jobs N] [--scale-levels] FILE...\n"
    "       pnmhost convert [-q] --out-dir DIR --to VARIANT [--jobs N] [--scale-levels]\n"
    "                       --files-from LIST [-0]\n"
    "\n"
    "Loads IN through the module's fltLoad and saves OUT through its fltSave, the host\n"
    "converting the depth. VARIANT is P1 to P6. Without --to the variant follows OUT's\n"
    "extension (.pbm, .pgm, .ppm: binary, plain with --ascii; .pnm: IN's own variant). OUT\n"
    "ending in .bmp is written by pnmhost itself as an uncompressed 24-bit BMP. Any other OUT\n"
    "name needs --to.\n"
    "OUT is replaced only by a complete file, written first where no one else can reach it\n"
    "(an unnamed file in OUT's folder on Linux, else a private folder beside OUT) and only\n"
    "then put in OUT's place, keeping OUT's permissions; a failed save leaves OUT as it was.\n"
    "A link is followed and its target replaced; a device, FIFO or socket is written into.\n"
    "IN that is no regular file (a pipe, /dev/stdin) is read once into a private copy.\n"
    "IN \"-\" reads standard input; OUT \"-\" writes standard output, in the variant --to\n"
    "names or else IN's own, and the saved line goes to standard error.\n"
    "\n"
    "  --to VARIANT    the variant to write, P1 to P6\n"
    "  --ascii         the plain (ASCII) variant of what OUT's name or IN asks for\n"
    "  --scale-levels  scale the levels of a graymap or pixmap whose maximum is below 255\n"
    "                  to 0..255, as netpbm shows them; without it they are kept as they\n"
    "                  are (the toolkit's convention), and a save that shows them darker\n"
    "                  says so on standard error\n"
    "  --out-dir DIR   convert every FILE into DIR, as NAME.pbm, .pgm or .ppm\n"
    "  --jobs N        with --out-dir: N threads at once, each with its own streams (default 1)\n"
    "  --files-from LIST\n"
    "                  with --out-dir: also every file named in LIST, one a line (\"-\":\n"
    "                  standard input)\n"
    "  -0              the names in LIST end in a NUL byte, as find -print0 writes them\n"
    "  -q, --quiet     print nothing for a file saved (no saved line, no progress bar);\n"
    "                  what failed is still said\n"
    MANUAL_POINTER;

const char versionText[] = "pnmhost 1.0\n";

// Answers the status instead of ending the program, so a caller can return the result directly and
// its own cleanup still runs. For the command "convert" the second line reads: try 'pnmhost
// convert --help'.
ExitStatus usageError(const std::string& message, const std::string& command)
{
    const std::string help = command.empty() ? "pnmhost --help" : "pnmhost " + command + " --help";
    // printLine sends the message through printableText and adds the line end, so the message
    // comes without one.
    printLine(Console::errors, "pnmhost: " + message);
    printLine(Console::errors, "try '" + help + "'");
    return ExitUsage;
}
