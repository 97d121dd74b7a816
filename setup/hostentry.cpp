#include "setup/hostentry.h"

#include "setup/setup.h"

namespace {

constexpr std::string_view dropDirectory = "<directory of the drop file>";

// A value in an Hjson file: as it is where nothing in it could be taken for
// Hjson's own punctuation, else a quoted JSON string.
std::string hjsonValue(std::string_view text) {
    constexpr std::string_view plain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@%+=.,/-~";
    if (!text.empty() && text.find_first_not_of(plain) == std::string_view::npos && text[0] != ',')
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The door as a command line that bash or sh runs names it: by its name
// where it is on every PATH, else by its full path.
std::string programOnPath(const std::string& veltor) {
    for (std::string_view dir : {"/usr/local/bin/", "/usr/bin/", "/bin/"}) {
        if (veltor.size() == dir.size() + 6 && veltor.starts_with(dir) && veltor.ends_with("veltor")) return "veltor";
    }
    return setupShellQuote(veltor);
}

std::string field(std::string_view name, std::string_view value) {
    std::string line = "  ";
    line += name;
    if (line.size() < 21) line.resize(21, ' ');
    else line += ' ';
    line += value;
    line += '\n';
    return line;
}

// What VELTOR.CFG must say for the entry, and why the bulletin is written so.
std::string configLine(const SetupHost& host) {
    return field("VELTOR.CFG", "BBSTYPE " + std::string(host.bbsType) + ", BULLETIN " + std::string(host.bulletin) +
                                   " (" + std::string(host.bulletinWhy) + ")");
}

std::string lengthLine(const std::string& commandLine, std::size_t most, std::string_view where) {
    std::string text = std::to_string(commandLine.size()) + " characters; " + std::string(where) + " keeps " +
                       std::to_string(most);
    if (commandLine.size() > most) text += ": TOO LONG, the end would be lost without a warning";
    return field("length", text);
}

std::string wwivLine(const SetupEntryPlaces& places) {
    return "cd " + setupShellQuote(places.directory) + " && DOOR_COM1=fd:%H,telnet exec " +
           programOnPath(places.veltor) + " /P%I /N%N";
}

std::string mysticLine(const SetupEntryPlaces& places) {
    return "cd " + setupShellQuote(places.directory) + " && exec env DOOR_LOCAL=none " + programOnPath(places.veltor) +
           " /P%P";
}

std::string synchronetLine(const SetupEntryPlaces& places) { return places.veltor + " /P%n /N%#"; }

std::string otherShellLine(const SetupEntryPlaces& places) {
    std::string inner = "cd " + setupShellQuote(places.directory) + " && exec env DOOR_LOCAL=none " +
                        setupShellQuote(places.veltor) + " /P" + std::string(dropDirectory);
    return "/bin/sh -c " + setupShellQuote(inner);
}

std::string enigmaSteps(const SetupEntryPlaces& places) {
    std::string text;
    text += "  a menu entry in one of ENiGMA's menu files (config/menus/*.hjson):\n";
    text += "    doorVeltor: {\n";
    text += "        desc: Veltor's oneliners\n";
    text += "        module: abracadabra\n";
    text += "        config: {\n";
    text += "            name: Veltor\n";
    text += "            dropFileType: DOOR\n";
    text += "            cmd: " + hjsonValue(places.veltor) + "\n";
    text += "            args: [ \"/P{dropFileDir}\", \"/N{node}\" ]\n";
    text += "            cwd: " + hjsonValue(places.directory) + "\n";
    text += "            env: { DOOR_LOCAL: \"none\" }\n";
    text += "            io: stdio\n";
    text += "        }\n";
    text += "    }\n";
    text += "  and a command that goes to it, in a menu's submit list:\n";
    text += "    { value: { command: \"VELTOR\" }, action: @menu:doorVeltor }\n";
    return text;
}

std::string enigmaBrief(const SetupEntryPlaces& places) {
    return "abracadabra, io: stdio, dropFileType: DOOR, cmd: " + hjsonValue(places.veltor) +
           ", args: [ \"/P{dropFileDir}\", \"/N{node}\" ], cwd: " + hjsonValue(places.directory) +
           ", env: { DOOR_LOCAL: \"none\" }";
}

std::string synchronetSteps(const SetupEntryPlaces& places) {
    std::string text;
    text += "  SCFG, External Programs, Online Programs (Doors), a section, a new entry:\n";
    text += "    Start-up Directory          " + places.directory + "\n";
    text += "    Command Line                " + synchronetLine(places) + "\n";
    text += "    Multiple Concurrent Users   Yes\n";
    text += "    Native Executable           Yes (set it first: it offers the Socket method)\n";
    text += "    I/O Method                  Standard; WWIV Color Codes No; Translate Character Set Yes\n";
    text += "    Use Shell or New Context    No\n";
    text += "    BBS Drop File Type          GAP (extended) DOOR.SYS (52 lines)\n";
    text += "    Place Drop File In          Node Directory\n";
    if (places.veltor.find(' ') != std::string::npos)
        text += "  NOTE: the door's path holds a blank, where Synchronet splits the command line:\n"
                "        install the door under a path without blanks\n";
    return text;
}

std::string synchronetBrief(const SetupEntryPlaces& places) {
    return "Standard I/O, DOOR.SYS, start-up directory " + places.directory + ": " + synchronetLine(places);
}

std::string wwivSteps(const SetupEntryPlaces& places) {
    std::string line = wwivLine(places);
    std::string text;
    text += "  a chain, in the chain editor (//CHEDIT):\n";
    text += "    A) Description  : Oneliners\n";
    text += "    B) Filename     : " + line + "\n";
    text += "    D) ANSI         : Optional\n";
    text += "    E) Exec Mode    : DOOR32 (Socket)\n";
    text += "    F) Launch From  : BBS Root Directory\n";
    text += "    H) Multi user   : Yes\n";
    text += lengthLine(line, setupWwivLineMax, "the chain editor");
    if (line.size() > setupWwivLineMax) {
        std::string script = places.directory + "/run";
        text += "  instead, a script " + script + " (chmod +x) holding\n";
        text += "    #!/bin/sh\n";
        text += "    cd \"$(dirname \"$0\")\" && DOOR_COM1=\"fd:$1,telnet\" exec " + programOnPath(places.veltor) +
                " \"/P$2\" \"/N$3\"\n";
        text += "  and the chain's line\n";
        text += "    B) Filename     : " + setupShellQuote(script) + " %H %I %N\n";
    }
    return text;
}

std::string wwivHint(const SetupEntryPlaces& places) {
    if (wwivLine(places).find(" veltor ") == std::string::npos) return "";
    return "veltor must be on wwivd's PATH, or the line names it in full";
}

std::string wwivBrief(const SetupEntryPlaces& places) { return "chain, DOOR32 (Socket): " + wwivLine(places); }

std::string mysticSteps(const SetupEntryPlaces& places) {
    std::string line = mysticLine(places);
    std::string text;
    text += "  a menu command:\n";
    text += "    Command  (D3) Exec door (DOOR32.SYS)\n";
    text += "    Data     " + line + "\n";
    text += lengthLine(line, setupMysticLineMax, "the data field");
    if (line.size() > setupMysticLineMax) {
        std::string script = places.directory + "/run";
        text += "  instead, a script " + script + " (chmod +x) holding\n";
        text += "    #!/bin/sh\n";
        text += "    cd \"$(dirname \"$0\")\" && exec env DOOR_LOCAL=none " + programOnPath(places.veltor) + " \"/P$1\"\n";
        text += "  and the command's data\n";
        text += "    Data     " + setupShellQuote(script) + " %P\n";
    }
    return text;
}

std::string mysticBrief(const SetupEntryPlaces& places) { return "(D3) Exec door (DOOR32.SYS): " + mysticLine(places); }

std::string otherSteps(const SetupEntryPlaces& places) {
    std::string text;
    text += "  an entry that starts, in " + places.directory + ",\n";
    text += "    " + setupShellQuote(places.veltor) + " /P" + std::string(dropDirectory) + "\n";
    text += "  or, where the host cannot change directory or set the environment itself:\n";
    text += "    " + otherShellLine(places) + "\n";
    return text;
}

std::string otherBrief(const SetupEntryPlaces& places) {
    return "DOOR32.SYS, DOOR_LOCAL=none, in " + places.directory + ": " + setupShellQuote(places.veltor) + " /P" +
           std::string(dropDirectory);
}

// ENiGMA's and Synchronet's callers see the art as it is; WWIV and Mystic
// show a file through output that reads pipe codes. For a host without a
// guide, plain ANSI is what every host can show.
const std::vector<SetupHost> hostTable = {
    {
        .word = "enigma",
        .title = "ENiGMA\xC2\xBD",
        .guide = "enigma.md",
        .bbsType = "DOORSYS",
        .bulletin = "ANSI",
        .steps = enigmaSteps,
        .mode = "io: stdio: the door runs on ENiGMA's pseudo-terminal, no port setting",
        .dropFile = "DOOR.SYS (dropFileType: DOOR), written in {dropFileDir}",
        .node = "/N{node}: the door does not take the node from DOOR.SYS",
        .environment = "DOOR_LOCAL=none (env: replaces ENiGMA's whole environment)",
        .bulletinWhy = "ENiGMA shows VELTOR.ans as art and reads no pipe codes",
        .hint = [](const SetupEntryPlaces&) -> std::string {
            return "set MAXTIME in VELTOR.CFG: ENiGMA gives every caller the same large time";
        },
        .brief = enigmaBrief,
    },
    {
        .word = "synchronet",
        .title = "Synchronet",
        .guide = "synchronet.md",
        .bbsType = "DOORSYS",
        .bulletin = "ANSI",
        .steps = synchronetSteps,
        .mode = "Standard I/O: the caller on a pty, telnet and UTF-8 done by Synchronet",
        .dropFile = "DOOR.SYS, in the node directory (%n)",
        .node = "/N%#: the door does not take the node from DOOR.SYS",
        .environment = "nothing to set (for DOOR_LOCAL=none: env DOOR_LOCAL=none in front, no shell)",
        .bulletinWhy = "Synchronet shows VELTOR.ans as plain ANSI",
        .hint = [](const SetupEntryPlaces&) -> std::string {
            return "set BBSNAME in VELTOR.CFG to the board's name: the goodbye names it";
        },
        .brief = synchronetBrief,
    },
    {
        .word = "wwiv",
        .title = "WWIV",
        .guide = "wwiv.md",
        .bbsType = "WWIV",
        .bulletin = "PIPE",
        .steps = wwivSteps,
        .mode = "DOOR32 (Socket): the door talks to the caller's own telnet socket, %H",
        .dropFile = "chain.txt, in the node's temp directory (%I)",
        .node = "/N%N: chain.txt does not give the door the node",
        .environment = "DOOR_COM1=fd:%H,telnet: the caller's socket, with full telnet",
        .bulletinWhy = "WWIV reads pipe codes when it shows a file",
        .hint = wwivHint,
        .brief = wwivBrief,
    },
    {
        .word = "mystic",
        .title = "Mystic",
        .guide = "mystic.md",
        .bbsType = "DOOR32",
        .bulletin = "PIPE",
        .steps = mysticSteps,
        .mode = "the caller on the door's standard input, which DOOR32.SYS names",
        .dropFile = "DOOR32.SYS, in the node's temp directory (%P)",
        .node = "on DOOR32.SYS's line 11: no /N",
        .environment = "DOOR_LOCAL=none",
        .bulletinWhy = "Mystic reads pipe codes when it shows a file",
        .hint = nullptr,
        .brief = mysticBrief,
    },
    {
        .word = "other",
        .title = "any other host that writes DOOR32.SYS",
        .guide = "door32.md",
        .bbsType = "DOOR32",
        .bulletin = "ANSI",
        .steps = otherSteps,
        .mode = "the caller's socket from DOOR32.SYS's line 2, else standard input and output",
        .dropFile = "DOOR32.SYS",
        .node = "on DOOR32.SYS's line 11; with another drop file add /N and the host's node placeholder",
        .environment = "DOOR_LOCAL=none",
        .bulletinWhy = "plain ANSI, which every host shows; PIPE for one that reads pipe codes",
        .hint = nullptr,
        .brief = otherBrief,
    },
};

}  // namespace

const std::vector<SetupHost>& setupHosts() { return hostTable; }

const SetupHost* setupFindHost(std::string_view word) {
    for (const SetupHost& host : hostTable) {
        if (setupSameNameNoCase(host.word, word)) return &host;
    }
    return nullptr;
}

std::string setupHostWords() {
    std::string words;
    for (const SetupHost& host : hostTable) {
        if (!words.empty()) words += ", ";
        words += host.word;
    }
    return words;
}

std::string setupHostEntry(const SetupHost& host, const SetupEntryPlaces& places) {
    std::string text = "What to enter on " + std::string(host.title) + " (" + places.guides + "/" +
                       std::string(host.guide) + "):\n";
    text += host.steps(places);
    text += field("mode", host.mode);
    text += field("drop file", host.dropFile);
    text += field("node", host.node);
    text += field("environment", host.environment);
    text += configLine(host);
    std::string hint = host.hint ? host.hint(places) : "";
    if (!hint.empty()) text += field("also", hint);
    return text;
}

std::string setupHostBrief(const SetupHost& host, const SetupEntryPlaces& places) {
    std::string name(host.word);
    name.resize(12, ' ');
    return "  " + name + host.brief(places) + "\n" + std::string(14, ' ') + "BBSTYPE " + std::string(host.bbsType) +
           ", BULLETIN " + std::string(host.bulletin) + "\n";
}
