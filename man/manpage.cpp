// Makes a manual page from its template at build time:
//
//   veltor-manpage TEMPLATE OUTPUT [MARKDOWN] [NAME=VALUE ...]
//
// Every @NAME@ in the template becomes VALUE. A line "@TABLE heading@" becomes
// the first table under that heading of MARKDOWN (docs/configuration.md), one
// paragraph a row: the first cell, and under it the other cells with their
// column's name. So the keywords are written once, in the guide,
// and the page follows it.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The code point of the UTF-8 sequence at `at`, and its length; a byte that
// starts no sequence stands for itself.
char32_t codePointAt(std::string_view text, std::size_t at, std::size_t& length) {
    auto lead = static_cast<unsigned char>(text[at]);
    length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (at + length > text.size()) length = 1;
    if (length == 1) return lead;
    char32_t cp = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3Fu);
    return cp;
}

// One character of text in roff: the escapes roff gives meaning to, and
// anything outside ASCII by its Unicode name, which every formatter knows.
void appendRoffChar(std::string& out, std::string_view text, std::size_t& at, bool literal) {
    std::size_t length = 1;
    char32_t cp = codePointAt(text, at, length);
    at += length;
    switch (cp) {
        case '\\': out += "\\e"; return;
        case '-': out += literal ? "\\-" : "-"; return;
        case 0x2014: out += "\\(em"; return;
        case 0x2013: out += "\\(en"; return;
        default: break;
    }
    if (cp < 0x80) {
        out += static_cast<char>(cp);
        return;
    }
    char name[16];
    std::snprintf(name, sizeof name, "\\[u%04X]", static_cast<unsigned>(cp));
    out += name;
}

// A Markdown cell in roff: `code` in bold, *emphasis* in italics, a link as
// its text.
std::string roffInline(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        char c = text[at];
        if (c == '`') {
            std::size_t end = text.find('`', at + 1);
            if (end != std::string_view::npos) {
                out += "\\fB";
                for (std::size_t k = at + 1; k < end;) {
                    if (text.compare(k, 2, "\\|") == 0) ++k;   // a table's escaped bar
                    appendRoffChar(out, text.substr(0, end), k, true);
                }
                out += "\\fR";
                at = end + 1;
                continue;
            }
        }
        if (c == '*') {
            std::size_t marks = text.compare(at, 2, "**") == 0 ? 2 : 1;
            std::size_t end = text.find(std::string(marks, '*'), at + marks);
            if (end != std::string_view::npos && end > at + marks) {
                out += marks == 2 ? "\\fB" : "\\fI";
                out += roffInline(text.substr(at + marks, end - at - marks));
                out += "\\fR";
                at = end + marks;
                continue;
            }
        }
        if (c == '[') {
            std::size_t close = text.find("](", at);
            std::size_t end = close == std::string_view::npos ? close : text.find(')', close);
            if (end != std::string_view::npos) {
                out += roffInline(text.substr(at + 1, close - at - 1));
                at = end + 1;
                continue;
            }
        }
        if (c == '\\' && at + 1 < text.size() && text[at + 1] == '|') {
            out += '|';
            at += 2;
            continue;
        }
        appendRoffChar(out, text, at, false);
    }
    return out;
}

// The cells of a table row "| a | b |"; an escaped "\|" stays in its cell.
std::vector<std::string> cellsOf(std::string_view row) {
    std::vector<std::string> cells;
    std::string cell;
    bool inCode = false;
    for (std::size_t at = 1; at < row.size(); ++at) {
        char c = row[at];
        if (c == '\\' && at + 1 < row.size() && row[at + 1] == '|') {
            cell += "\\|";
            ++at;
        } else if (c == '|' && !inCode) {
            cells.push_back(trimmed(cell));
            cell.clear();
        } else {
            if (c == '`') inCode = !inCode;
            cell += c;
        }
    }
    if (!trimmed(cell).empty()) cells.push_back(trimmed(cell));
    return cells;
}

bool isTableRow(const std::string& line) { return !line.empty() && line[0] == '|'; }

// Roff text in lines of at most 80 bytes where its blanks allow, none
// starting with a dot or a quote (it would be read as a request).
std::string textLines(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        std::size_t cut = text.size();
        if (cut > 78) {
            std::size_t blank = text.rfind(' ', 78);
            if (blank == std::string_view::npos || blank == 0) blank = text.find(' ', 78);
            if (blank != std::string_view::npos) cut = blank;
        }
        std::string_view line = text.substr(0, cut);
        if (line[0] == '.' || line[0] == '\'') out += "\\&";
        out += line;
        out += '\n';
        text.remove_prefix(cut);
        while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    }
    return out;
}

// The table under the heading, as paragraphs; nothing when there is none.
std::optional<std::string> tableUnder(const std::vector<std::string>& markdown, std::string_view heading) {
    std::size_t at = 0;
    for (; at < markdown.size(); ++at) {
        const std::string& line = markdown[at];
        std::size_t hashes = line.find_first_not_of('#');
        if (hashes > 0 && hashes != std::string::npos && trimmed(std::string_view(line).substr(hashes)) == heading)
            break;
    }
    for (++at; at < markdown.size() && !isTableRow(markdown[at]); ++at) {
        if (markdown[at].starts_with('#')) return std::nullopt;
    }
    if (at + 1 >= markdown.size()) return std::nullopt;
    std::vector<std::string> names = cellsOf(markdown[at]);
    // Ragged right: a cell may hold a long name or path that a justified
    // line could not take.
    std::string roff = ".ad l\n";
    for (at += 2; at < markdown.size() && isTableRow(markdown[at]); ++at) {
        std::vector<std::string> cells = cellsOf(markdown[at]);
        if (cells.empty()) continue;
        roff += ".PP\n" + textLines(roffInline(cells[0]));
        std::string body;
        for (std::size_t k = 1; k < cells.size(); ++k) {
            if (cells[k].empty()) continue;
            if (!body.empty()) body += ".br\n";
            std::string name = k < names.size() ? names[k] : "";
            body += textLines((name.empty() ? "" : roffInline(name) + ": ") + roffInline(cells[k]));
        }
        if (!body.empty()) roff += ".RS\n" + body + ".RE\n";
    }
    return roff + ".ad b\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: veltor-manpage TEMPLATE OUTPUT [MARKDOWN] [NAME=VALUE ...]\n";
        return 2;
    }
    std::optional<std::string> page = readFile(argv[1]);
    if (!page) {
        std::cerr << "veltor-manpage: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::vector<std::string> markdown;
    std::string markdownName;
    std::map<std::string, std::string> values;
    for (int i = 3; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::size_t eq = arg.find('=');
        if (eq != std::string_view::npos) {
            std::string placeholder(1, '@');
            placeholder.append(arg.substr(0, eq));
            placeholder += '@';
            values[placeholder] = std::string(arg.substr(eq + 1));
            continue;
        }
        std::optional<std::string> text = readFile(argv[i]);
        if (!text) {
            std::cerr << "veltor-manpage: cannot read " << arg << '\n';
            return 1;
        }
        markdown = linesOf(*text);
        markdownName = arg;
    }

    std::string out;
    for (std::string line : linesOf(*page)) {
        if (line.starts_with("@TABLE ") && line.ends_with('@')) {
            std::string heading = line.substr(7, line.size() - 8);
            std::optional<std::string> table = tableUnder(markdown, heading);
            if (!table) {
                std::cerr << "veltor-manpage: " << argv[1] << ": no table under \"" << heading << "\" in "
                          << (markdownName.empty() ? "(no guide given)" : markdownName) << '\n';
                return 1;
            }
            out += *table;
            continue;
        }
        for (const auto& [name, value] : values) {
            for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + value.size()))
                line.replace(at, name.size(), value);
        }
        out += line + "\n";
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out;
    file.close();
    if (!file) {
        std::cerr << "veltor-manpage: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
