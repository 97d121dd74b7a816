// veltor-setup DIR [--host HOST] [--bbstype TYPE] [--bbsname NAME] [--sysop "First Last"]
//
// Makes DIR a directory that a BBS can start the door in: RENEGADE.DAT
// pointing the door at DIR/DATA, VELTOR.CFG, and in DATA an empty list
// VELTOR.dat and the header screens. A file that is there already (under
// any case of its name, as the door finds it) is kept as it is, and so is
// anything at a name that is not a plain file: files are only ever created,
// never opened for writing once they exist, and never through a symbolic
// link at any level below DIR: each directory is opened without following
// one, and made or filled relative to its parent's descriptor. Nothing but
// a plain file is read, and whatever would stop the set-up is found before
// anything is made. It ends by printing what to enter on the BBS.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "setup/hostentry.h"
#include "setup/setup.h"
#include "version/version.h"

namespace fs = std::filesystem;

namespace {

const char usage[] =
    "usage: veltor-setup DIR [--host HOST] [--bbstype TYPE] [--bbsname NAME]\n"
    "                        [--sysop \"First Last\"]\n"
    "       veltor-setup --help | --version\n"
    "Makes DIR a directory a BBS can start the oneliner door in: RENEGADE.DAT,\n"
    "VELTOR.CFG, DATA/VELTOR.dat (empty) and the header screens DATA/VELTOR.1 ...\n"
    "Files that are there already are kept as they are. It ends by printing what\n"
    "to enter on the BBS.\n"
    "  --bbstype TYPE   the drop file the BBS writes (default AUTO: whichever\n"
    "                   it finds, so one entry works on every host), one of\n"
    "                  ";
// After the list of types.
const char usageEnd[] =
    "  --host HOST      the BBS: enigma, synchronet, wwiv, mystic or other; prints\n"
    "                   its entry in full and chooses BBSTYPE (unless --bbstype\n"
    "                   is given) and BULLETIN for it\n"
    "  --bbsname NAME   the BBS's name, for the door's goodbye line\n"
    "  --sysop \"First Last\"\n"
    "                   the sysop's name, for local logons\n"
    "  --help, -h       this text\n"
    "  --version        the version\n"
    "Options may also be written --option=VALUE; \"--\" ends them.\n"
    "Exit codes: 0 done; 1 a failure, named on standard error (files made until\n"
    "then stay), also when this output could not be written;\n"
    "2 a mistake on the command line, nothing made.\n"
    "Manual pages: veltor-setup(1), veltor(1), veltor.cfg(5).\n";

std::string errnoText(int error) { return std::strerror(error); }

// True when everything written on standard output got there (a full disk or
// a closed pipe shows only once the buffer is flushed); else says so in one
// line on standard error, `what` naming what was lost.
bool standardOutputWritten(const char* what) {
    std::cout.flush();
    if (std::cout) return true;
    std::cerr << "veltor-setup: " << what << " could not be written to standard output\n";
    return false;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

struct Failure {
    std::string message;
};

// Where this program finds the header screens it copies, the guides it
// names, and the door it tells the BBS to run: installed, beside each other
// under the prefix; in a build directory, in the source tree.
struct Locations {
    std::string screens;
    std::string docs;
    std::string veltor;
};

std::vector<std::string> headerScreensIn(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, ec)) {
        std::string name = entry.path().filename().string();
        if (setupIsHeaderScreenName(name) && entry.is_regular_file(ec)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

std::string cleanPath(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return (ec ? path.lexically_normal() : canonical).string();
}

Locations findLocations() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    fs::path bin = ec ? fs::path() : self.parent_path();
    Locations where;
    fs::path installed = bin / VELTOR_SETUP_SCREENS_FROM_BIN;
    if (!bin.empty() && !headerScreensIn(installed.string()).empty()) {
        where.screens = cleanPath(installed);
        where.docs = cleanPath(bin / VELTOR_SETUP_DOCS_FROM_BIN);
    } else if (!headerScreensIn(VELTOR_SETUP_SOURCE_SCREENS).empty()) {
        where.screens = cleanPath(VELTOR_SETUP_SOURCE_SCREENS);
        where.docs = cleanPath(VELTOR_SETUP_SOURCE_DOCS);
    } else {
        throw Failure{"no header screens found (looked in " + cleanPath(installed) + " and " +
                      std::string(VELTOR_SETUP_SOURCE_SCREENS) + "); is the door installed whole?"};
    }
    fs::path door = bin / "veltor";
    where.veltor = (!bin.empty() && ::access(door.c_str(), X_OK) == 0) ? cleanPath(door) : "veltor";
    return where;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure{"cannot read " + path + ": " + errnoText(errno)};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw Failure{"cannot read " + path};
    return bytes.str();
}

// The name of the entry of the directory that the door would take for
// `name` (letters compared without regard to case), when there is one.
std::optional<std::string> entryNamedNoCase(int directory, std::string_view name) {
    int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw Failure{"cannot read a directory: " + errnoText(errno)};
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        int error = errno;
        ::close(fd);
        throw Failure{"cannot read a directory: " + errnoText(error)};
    }
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(listing)) {
        if (setupSameNameNoCase(entry->d_name, name)) {
            found = entry->d_name;
            if (name == entry->d_name) break;
        }
    }
    ::closedir(listing);
    return found;
}

const char* kindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a plain file";
}

// What an entry that is kept is, for the sysop, when it is not a plain file
// ("" when it is one): a link and where it leads, a directory, a pipe.
// `readable` tells whether the door could use it (as a file, or as a
// directory when `directory` is what it takes).
std::string whatEntryIs(int directory, const std::string& name, bool& readable, bool wantDirectory = false) {
    readable = true;
    struct stat own {};
    if (::fstatat(directory, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return {};
    auto wanted = [wantDirectory](mode_t mode) { return wantDirectory ? S_ISDIR(mode) : S_ISREG(mode); };
    if (!S_ISLNK(own.st_mode)) {
        if (wanted(own.st_mode)) return {};
        readable = false;
        return kindOfFile(own.st_mode);
    }
    std::string target(PATH_MAX, '\0');
    ssize_t length = ::readlinkat(directory, name.c_str(), target.data(), target.size());
    target.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    std::string what = "a symbolic link to " + target;
    struct stat led {};
    if (::fstatat(directory, name.c_str(), &led, 0) != 0) {
        readable = false;
        return what + (errno == ENOENT ? ", which leads nowhere" : ", which cannot be followed: " + errnoText(errno));
    }
    if (!wanted(led.st_mode)) {
        readable = false;
        return what + ", which is " + kindOfFile(led.st_mode);
    }
    return what;
}

enum class Outcome { created, kept };

struct Step {
    std::string shownName;   // as the sysop reads it, relative to DIR
    Outcome outcome;
    std::string note;
};

// Creates `name` in `directory` with `bytes`, unless an entry of that name
// (in any case) is there: then it is kept whatever it is, a symbolic link
// included. A file this call created and could not write whole is removed.
Outcome createFile(int directory, const std::string& name, std::string_view bytes, std::string& existingName) {
    if (std::optional<std::string> existing = entryNamedNoCase(directory, name)) {
        existingName = *existing;
        return Outcome::kept;
    }
    FileDescriptor fd(::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        if (errno == EEXIST) {
            existingName = name;
            return Outcome::kept;
        }
        throw Failure{"cannot create " + name + ": " + errnoText(errno)};
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            ::unlinkat(directory, name.c_str(), 0);
            throw Failure{"cannot write " + name + ": " + errnoText(error)};
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd.release()) != 0) {
        int error = errno;
        ::unlinkat(directory, name.c_str(), 0);
        throw Failure{"cannot write " + name + ": " + errnoText(error)};
    }
    return Outcome::created;
}

// A directory of DIR's own, opened without following a symbolic link at
// its name, so that nothing made in it lands outside DIR.
FileDescriptor openDirectory(int at, const std::string& name, int follow = O_NOFOLLOW) {
    FileDescriptor fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow));
    if (fd.get() < 0) {
        int error = errno;
        if (error == ELOOP) throw Failure{name + " is a symbolic link; nothing is made through one"};
        throw Failure{name + (error == ENOTDIR ? " is there and is not a directory" : ": " + errnoText(error))};
    }
    return fd;
}

// The first record of a RENEGADE.DAT that is there, at most a record's
// bytes. Only a plain file is read (a link to one is followed, as the door
// follows it); the file is opened so that a named pipe cannot block, and
// the kind is checked on the open file. Throws what the sysop is told.
std::string readRenegadeRecord(int directory, const std::string& name) {
    FileDescriptor fd(::openat(directory, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) throw Failure{"cannot read " + name + ": " + errnoText(errno)};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw Failure{"cannot read " + name + ": " + errnoText(errno)};
    if (!S_ISREG(st.st_mode)) throw Failure{name + " is " + kindOfFile(st.st_mode) + ", not a file"};
    std::string record(setupRenegadeRecordSize, '\0');
    std::size_t done = 0;
    while (done < record.size()) {
        ssize_t n = ::read(fd.get(), record.data() + done, record.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Failure{"cannot read " + name + ": " + errnoText(errno)};
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    record.resize(done);
    return record;
}

class Setup {
public:
    Setup(const SetupOptions& options, const Locations& where) : options_(options), where_(where) {}

    int run() {
        fs::path target = fs::absolute(fs::path(options_.directory)).lexically_normal();
        directory_ = target.string();
        if (directory_.size() > 1 && directory_.back() == '/') directory_.pop_back();
        // Everything that would stop the set-up is found before anything is
        // made, so that a failed run leaves DIR as it was.
        survey();
        std::error_code ec;
        fs::create_directories(target, ec);
        if (ec) throw Failure{"cannot make the directory " + directory_ + ": " + ec.message()};
        FileDescriptor dir = openDirectory(AT_FDCWD, directory_, 0);
        std::cout << "Setting up " << directory_ << " for the oneliner door:\n";

        std::optional<std::string> dataDir = renegadeDat(dir.get());
        file(dir.get(), "", "VELTOR.CFG", setupConfigText(options_), "BBSTYPE " + options_.bbsType,
             options_.settingsGiven ? "the settings given here are not written into it" : "");
        if (dataDir) dataFiles(dir.get(), *dataDir);

        for (const std::string& warning : warnings_) std::cout << "Note: " << warning << '\n';
        if (kept_ > 0)
            std::cout << "Kept " << kept_ << (kept_ == 1 ? " file that was" : " files that were")
                      << " there already, as " << (kept_ == 1 ? "it was" : "they were") << ".\n";
        instructions(dataDir);
        // The set-up is done, but a sysop who never read what to enter on
        // the BBS must not take it for a success.
        return standardOutputWritten("the set-up is done, but its report") ? 0 : 1;
    }

private:
    // DIR itself (the sysop's own path, links in it followed) and the data
    // directory that the set-up would fill: either is a directory, a link
    // (kept), or not there yet; anything else ends the set-up here.
    void survey() {
        struct stat st {};
        if (::stat(directory_.c_str(), &st) != 0) {
            if (errno == ENOENT) return;
            throw Failure{"cannot use " + directory_ + ": " + errnoText(errno)};
        }
        if (!S_ISDIR(st.st_mode)) throw Failure{directory_ + " is there and is not a directory"};
        FileDescriptor dir = openDirectory(AT_FDCWD, directory_, 0);
        std::optional<std::string> dataDir = std::string(setupDataDirName);
        if (std::optional<std::string> renegade = entryNamedNoCase(dir.get(), "RENEGADE.DAT")) {
            try {
                dataDir = dataDirOf(readRenegadeRecord(dir.get(), *renegade));
            } catch (const Failure&) {
                dataDir.reset();   // told when it is kept
            }
        }
        if (!dataDir || dataDir->empty()) return;
        std::optional<std::string> data = entryNamedNoCase(dir.get(), *dataDir);
        if (!data) return;
        if (::fstatat(dir.get(), data->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            throw Failure{"cannot use " + *data + ": " + errnoText(errno)};
        if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
            throw Failure{*data + " is there and is not a directory; nothing was made. Move it away and run "
                                  "veltor-setup again."};
    }

    // The directory this program fills for a RENEGADE.DAT's record: "" for
    // the door's own, DATA, or nothing when the record names another one
    // or is too short.
    static std::optional<std::string> dataDirOf(const std::string& record) {
        if (record.size() < setupRenegadeRecordSize) return std::nullopt;
        std::string doorDir = setupRenegadeDoorDir(record);
        if (doorDir.empty()) return std::string();
        if (setupSameNameNoCase(doorDir, setupDataDirDos) || setupSameNameNoCase(doorDir, "DATA/"))
            return std::string(setupDataDirName);
        return std::nullopt;
    }

    void report(const Step& step) {
        std::string shown = step.shownName;
        if (shown.size() < 16) shown.resize(16, ' ');
        std::cout << (step.outcome == Outcome::created ? "  created  " : "  kept     ") << shown << ' ' << step.note
                  << '\n';
        if (step.outcome == Outcome::kept) ++kept_;
    }

    // "it was there already", and what it is when that is not a plain file;
    // a note for the sysop when the door could not read it.
    std::string keptNote(int directory, const std::string& prefix, const std::string& existing) {
        bool readable = true;
        std::string what = whatEntryIs(directory, existing, readable);
        if (what.empty()) return "it was there already";
        if (!readable)
            warnings_.push_back(prefix + existing + " is " + what + ": the door cannot read it. Move it away and run "
                                                                    "veltor-setup again.");
        return "it was there already, " + what;
    }

    void file(int directory, const std::string& prefix, const std::string& name, std::string_view bytes,
              const std::string& createdNote, const std::string& keptExtra = "") {
        std::string existing;
        Outcome outcome = createFile(directory, name, bytes, existing);
        if (outcome == Outcome::created) {
            report({prefix + name, outcome, createdNote});
            return;
        }
        std::string note = keptNote(directory, prefix, existing);
        if (existing != name) note += "; the door takes it for " + name;
        if (!keptExtra.empty()) note += "; " + keptExtra;
        report({prefix + existing, outcome, note});
    }

    // RENEGADE.DAT, made or kept; the directory of the list and the header
    // screens that it names, when that is one this program can fill.
    std::optional<std::string> renegadeDat(int dir) {
        std::string existing;
        Outcome outcome = createFile(dir, "RENEGADE.DAT", setupRenegadeRecord(setupDataDirDos), existing);
        if (outcome == Outcome::created) {
            report({"RENEGADE.DAT", outcome, "points the door at " + std::string(setupDataDirDos)});
            return std::string(setupDataDirName);
        }
        std::string record;
        try {
            record = readRenegadeRecord(dir, existing);
        } catch (const Failure& failure) {
            std::string note = keptNote(dir, "", existing);
            report({existing, outcome, note});
            if (note == "it was there already") warnings_.push_back(failure.message + "; the door must be able to read it");
            return std::nullopt;
        }
        if (record.size() < setupRenegadeRecordSize) {
            report({existing, outcome, "it was there already"});
            warnings_.push_back(existing + " holds " + std::to_string(record.size()) + " bytes, less than the " +
                                std::to_string(setupRenegadeRecordSize) +
                                " of a record: the door ends with exit code 100. Move it away and run "
                                "veltor-setup again.");
            return std::nullopt;
        }
        std::string doorDir = setupRenegadeDoorDir(record);
        report({existing, outcome, "it was there already; it points the door at " +
                                       (doorDir.empty() ? std::string("the door's own directory") : doorDir)});
        std::optional<std::string> dataDir = dataDirOf(record);
        if (!dataDir)
            warnings_.push_back("the list VELTOR.dat and the header screens VELTOR.1 ... belong in " + doorDir +
                                ", the directory RENEGADE.DAT names; veltor-setup put none there.");
        return dataDir;
    }

    void dataFiles(int dir, const std::string& dataDir) {
        FileDescriptor ownData;
        int data = dir;
        std::string prefix;
        if (!dataDir.empty()) {
            std::optional<std::string> existing = entryNamedNoCase(dir, dataDir);
            std::string name = existing ? *existing : dataDir;
            if (!existing) {
                if (::mkdirat(dir, name.c_str(), 0755) != 0 && errno != EEXIST)
                    throw Failure{"cannot make the directory " + name + ": " + errnoText(errno)};
            }
            dataPath_ = directory_ + "/" + name;
            struct stat st {};
            if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                // The sysop's own link: kept, and nothing made through it.
                bool readable = true;
                report({name, Outcome::kept, "it was there already, " + whatEntryIs(dir, name, readable, true)});
                warnings_.push_back(name + " is a symbolic link, and veltor-setup makes nothing through one: the "
                                           "list VELTOR.dat and the header screens VELTOR.1 ... must be where it "
                                           "leads.");
                return;
            }
            ownData = openDirectory(dir, name);
            data = ownData.get();
            prefix = name + "/";
        } else {
            dataPath_ = directory_;
        }
        file(data, prefix, "VELTOR.dat", "", "the list of oneliners, empty", "the list is left as it is");
        for (const std::string& screen : headerScreensIn(where_.screens))
            file(data, prefix, screen, readWholeFile(where_.screens + "/" + screen), "a header screen");
    }

    void instructions(const std::optional<std::string>& dataDir) const {
        const std::string& type = options_.bbsType;
        std::string door = setupShellQuote(where_.veltor);
        SetupEntryPlaces places{where_.veltor, directory_, where_.docs + "/hosts"};
        std::cout << '\n';
        if (const SetupHost* host = setupFindHost(options_.host)) {
            std::cout << setupHostEntry(*host, places);
            if (type != host->bbsType)
                std::cout << "NOTE: VELTOR.CFG gets BBSTYPE " << type << " as asked; this entry's drop file needs BBSTYPE "
                          << host->bbsType << "\n";
        } else if (setupIsLocalType(type)) {
            std::cout << "BBSTYPE " << type << " is a local logon (no drop file). Run the door with\n"
                      << "  cd " << setupShellQuote(directory_) << " && " << door << '\n';
        } else {
            std::string switches = " /P<directory of the drop file>";
            if (setupNeedsNodeSwitch(type)) switches += " /N<node>";
            std::cout << "What to enter on the BBS, for BBSTYPE " << type << ":\n"
                      << "  start the door in  " << directory_ << '\n'
                      << "  command line       " << door << switches << '\n';
            if (type == "AUTO")
                std::cout << "                     (/N<node>: the node's number, /N%# on Synchronet, /N%3 on\n"
                             "                     Mystic, /N%N on WWIV, /N{node} on ENiGMA; it picks DORINFOn.DEF)\n";
            else if (setupNeedsNodeSwitch(type))
                std::cout << "                     (/N picks DORINFOn.DEF; a host that always writes "
                             "DORINFO1.DEF needs no /N)\n";
            else if (type != "DOOR32")
                std::cout << "                     (add /N<node> for the node's number in the door's log line:\n"
                             "                     /N%# on Synchronet, /N%N on WWIV, /N{node} on ENiGMA)\n";
            if (type == "AUTO")
                std::cout << "  drop file          whichever the BBS writes: BBSDEV.DRP (or the file BBSDEV_DRP\n"
                             "                     names), DOOR32.SYS, DOOR.SYS, CHAIN.TXT, DORINFOn.DEF, ...\n"
                             "                     the first found is read; the end line names it";
            else
                std::cout << "  drop file          " << setupDropFileName(type);
            if (type == "DOOR32") std::cout << " (the caller's socket handle on its line 2 is used as COM1)";
            std::cout << '\n'
                      << "  environment        DOOR_LOCAL=none (nobody watches the door's local screen)\n"
                      << "Each host's own entry (veltor-setup DIR --host NAME prints it in full and writes\n"
                      << "its BBSTYPE and BULLETIN into a new VELTOR.CFG):\n";
            for (const SetupHost& each : setupHosts()) std::cout << setupHostBrief(each, places);
        }
        if (dataDir) {
            std::cout << "  bulletin           " << dataPath_ << "/VELTOR.ans (rewritten after every stored line)\n"
                      << "  permissions        the door's user must be able to write in " << dataPath_ << "\n"
                      << "                     (it only reads the other files)\n";
        }
        std::cout << "Settings for Synchronet, Mystic, WWIV, ENiGMA and other DOOR32.SYS hosts: " << where_.docs
                  << "/hosts/\n";
    }

    const SetupOptions& options_;
    const Locations& where_;
    std::string directory_;
    std::string dataPath_;
    std::vector<std::string> warnings_;
    int kept_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    SetupParse parse = setupParseArgs(args);
    // The types under --bbstype, in lines that fit a terminal's 80 columns.
    std::string types;
    std::size_t lineStart = 0;
    for (std::string_view word : setupBbsTypes()) {
        if (types.size() - lineStart + 1 + word.size() > 60) {
            types += "\n                  ";
            lineStart = types.size();
        }
        types += ' ';
        types += word;
    }
    if (!parse.error.empty()) {
        std::cerr << "veltor-setup: " << parse.error << " (veltor-setup --help tells how it is used)\n";
        return 2;
    }
    if (parse.options.help) {
        std::cout << usage << types << '\n' << usageEnd;
        return standardOutputWritten("the help") ? 0 : 1;
    }
    if (parse.options.version) {
        std::cout << versionLine("veltor-setup") << '\n';
        return standardOutputWritten("the version") ? 0 : 1;
    }
    try {
        Locations where = findLocations();
        return Setup(parse.options, where).run();
    } catch (const Failure& failure) {
        std::cout.flush();
        std::cerr << "veltor-setup: " << failure.message << '\n';
        return 1;
    } catch (const std::exception& error) {
        // What the library reports (a working directory that is gone, a
        // directory that cannot be read on): a failure, said like the others.
        std::cout.flush();
        std::cerr << "veltor-setup: " << error.what() << '\n';
        return 1;
    }
}
