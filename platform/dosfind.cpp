#include "platform/dosfind.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/dos.h"

struct SearchRecData {
    struct Entry {
        std::string name;
        std::uint8_t attr;
        std::int64_t size;
    };
    std::vector<Entry> entries;
    std::size_t next = 0;
};

SearchRec::SearchRec() : data(std::make_unique<SearchRecData>()) {}
SearchRec::~SearchRec() = default;

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string joinPath(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    if (dir.back() == '/') return dir + std::string(name);
    return dir + "/" + std::string(name);
}

// One part (name or extension) against its pattern, as DOS compares names
// padded with blanks: "?" also matches the blank past the end, "*" the rest.
bool partMatches(std::string_view pattern, std::string_view part) {
    for (std::size_t i = 0;; ++i) {
        if (i == pattern.size()) return i >= part.size();
        if (pattern[i] == '*') return true;
        if (i >= part.size()) {
            if (pattern[i] != '?') return false;
            continue;
        }
        if (pattern[i] != '?' && asciiLower(pattern[i]) != asciiLower(part[i])) return false;
    }
}

void splitExtension(std::string_view name, std::string_view& base, std::string_view& ext) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {    // ".name" is all name
        base = name;
        ext = {};
    } else {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
}

// The DOS attributes of a host file: dot files are hidden, anything that is
// neither a file nor a directory counts as a system file.
std::uint8_t dosAttributes(const std::string& name, const struct stat& st) {
    std::uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) {
        attr |= faDirectory;
    } else if (S_ISREG(st.st_mode)) {
        attr |= faArchive;
    } else {
        attr |= faSysFile;
    }
    if (!name.empty() && name[0] == '.') attr |= faHidden;
    if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
    return attr;
}

bool takeNext(SearchRec& rec) {
    SearchRecData& d = *rec.data;
    if (d.next >= d.entries.size()) return false;
    const auto& e = d.entries[d.next++];
    rec.name = e.name;
    rec.attr = e.attr;
    rec.size = e.size;
    return true;
}

}  // namespace

bool dosNameMatches(std::string_view pattern, std::string_view name) {
    std::string_view patternBase, patternExt, nameBase, nameExt;
    splitExtension(pattern, patternBase, patternExt);
    splitExtension(name, nameBase, nameExt);
    return partMatches(patternBase, nameBase) && partMatches(patternExt, nameExt);
}

bool findFirst(std::string_view pattern, std::uint8_t attr, SearchRec& rec) {
    SearchRecData& d = *rec.data;
    d.entries.clear();
    d.next = 0;

    std::size_t cut = pattern.find_last_of("\\/");
    if (cut == std::string_view::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
    std::string_view dirPart = cut == std::string_view::npos ? "" : pattern.substr(0, cut + 1);
    std::string_view namePattern = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);

    std::string dir = ".";
    int error = 0;
    if (!dirPart.empty() && !dosResolvePath(dirPart, dir, error)) return false;
    DIR* listing = opendir(dir.c_str());
    if (!listing) return false;
    const std::uint8_t askOnly = faHidden | faSysFile | faDirectory;
    while (dirent* e = readdir(listing)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!dosNameMatches(namePattern, name)) continue;
        struct stat st{};
        if (stat(joinPath(dir, name).c_str(), &st) != 0) continue;
        std::uint8_t a = dosAttributes(name, st);
        if ((a & askOnly & ~attr) != 0) continue;
        d.entries.push_back({name, a, static_cast<std::int64_t>(st.st_size)});
    }
    closedir(listing);
    std::sort(d.entries.begin(), d.entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return takeNext(rec);
}

bool findNext(SearchRec& rec) { return takeNext(rec); }
