// The shell scan that finds a command line's last command and its executable, and the marker put in front of it.
#include "deeplinks/session_marker.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace quorvale {

namespace {

// Finds the last command of a shell command line, names its executable, and puts a session marker
// into that command's environment. lastCommandStart gives a byte offset; sessionExecutable and
// sessionTaggedCommand both cut the line there and read the rest with commandExecutableName, so
// the name searched for and the command tagged are the same one. The text before the offset is
// kept as it was. Nothing is shared between calls except constant word lists.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A shell name: a letter or "_" first, then letters, digits or "_" (in
// Unicode's sense).
bool isName(std::string_view s) {
    // An empty name must fail here, since the loop would otherwise run zero times and accept it.
    if (s.empty()) return false;
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(s.size());
    bool first = true;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(s.data(), i, length, c);
        // U8_NEXT moves i past the character it reads and gives a negative value for ill-formed
        // UTF-8, so such bytes never count as a name.
        if (c < 0) return false;
        const bool ok = c == '_' || u_isalpha(c) || (!first && (u_isdigit(c) || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
                                                               u_getNumericValue(c) != U_NO_NUMERIC_VALUE));
        if (!ok) return false;
        first = false;
    }
    return true;
}

// A builtin of tcsh or csh that does its work in the shell itself; time,
// nice, nohup, hup and repeat run the command that follows them.
bool isCshBuiltinOfItsOwn(std::string_view word) {
    static const std::vector<std::string_view> builtins{
        ":", "@", "alias", "alloc", "bg", "bindkey", "break", "breaksw", "builtins", "case", "cd", "chdir", "complete",
        "continue", "default", "dirs", "echo", "echotc", "else", "end", "endif", "endsw", "eval", "exec", "exit", "fg",
        "filetest", "foreach", "glob", "goto", "hashstat", "history", "if", "jobs", "kill", "limit", "log", "login",
        "logout", "ls-F", "notify", "onintr", "popd", "printenv", "pushd", "rehash", "sched", "set", "setenv", "settc",
        "setty", "shift", "source", "stop", "suspend", "switch", "telltc", "termname", "umask", "unalias",
        "uncomplete", "unhash", "unlimit", "unset", "unsetenv", "wait", "where", "which", "while"};
    // The whole word is compared, so a path such as /bin/echo matches nothing and counts as a
    // program.
    return std::find(builtins.begin(), builtins.end(), word) != builtins.end();
}

}  // namespace

// One pass over the bytes, tracking the open quote and a pending backslash. In "cd /tmp && vim a"
// the "&&" stands at 8, the scan resumes at 10, and the blank there is skipped, giving 11.
std::size_t lastCommandStart(std::string_view line) {
    if (line.empty()) return 0;
    char quote = 0;
    bool escaped = false;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (escaped) {
            escaped = false;
            ++i;
            continue;
        }
        // Inside single quotes a backslash is an ordinary character; elsewhere it hides the next
        // byte, so "\;" separates nothing and an escaped quote neither opens nor closes.
        if (c == '\\' && quote != '\'') {
            escaped = true;
            ++i;
            continue;
        }
        if (quote != 0) {
            if (c == quote) quote = 0;
            ++i;
            continue;
        }
        // The width in bytes of the separator found here; 0 means the character belongs to the
        // current command.
        std::size_t separator = 0;
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';' || c == '\n') {
            // A line break ends a command as ";" does: each line is typed as a command of its own.
            separator = 1;
        } else if (c == '|') {
            // "|&" pipes the standard error too (bash, zsh, tcsh).
            separator = (i + 1 < line.size() && (line[i + 1] == '|' || line[i + 1] == '&')) ? 2 : 1;
        } else if (c == '&' && i + 1 < line.size() && line[i + 1] == '&') {
            separator = 2;
        }
        if (separator == 0) {
            ++i;
            continue;
        }
        i += separator;
        if (i >= line.size()) return line.size();
        start = i;
        while (start < line.size() && isBlank(line[start])) ++start;
    }
    // An unclosed quote discards the separators found before it too: for a; echo "b the result is
    // 0, not 3.
    return quote != 0 ? 0 : start;
}

std::vector<std::string> splitShellWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        const std::size_t begin = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        if (i > begin) words.emplace_back(text.substr(begin, i - begin));
    }
    return words;
}

// Takes the first word that is neither an assignment nor a wrapper: "LANG=C time /usr/bin/vim x"
// passes over two words and gives "vim".
std::string commandExecutableName(std::string_view command) {
    static const std::vector<std::string_view> wrappers{"time", "exec", "command", "nohup"};
    for (const std::string& word : splitShellWords(command)) {
        const std::size_t equals = word.find('=');
        // The part before "=" must be a name, so "./a=b" is not skipped as an assignment but read
        // as a path.
        if (equals != std::string::npos && equals > 0 && isName(std::string_view(word).substr(0, equals))) continue;
        if (std::find(wrappers.begin(), wrappers.end(), word) != wrappers.end()) continue;
        // The word read as a path: its last component ("/" alone stays).
        std::size_t end = word.size();
        while (end > 1 && word[end - 1] == '/') --end;
        // The search starts at the last character kept, so trailing slashes are not found again:
        // "/usr/bin/" has end 8 and slash 4, which gives "bin".
        const std::size_t slash = word.rfind('/', end - 1);
        if (slash == std::string::npos || end == 1) return word.substr(0, end);
        return word.substr(slash + 1, end - slash - 1);
    }
    return {};
}

std::string sessionExecutable(const std::string& command) {
    return commandExecutableName(std::string_view(command).substr(lastCommandStart(command)));
}

std::string sessionTaggedCommand(const std::string& command, const std::string& sessionID, ShellFamily family) {
    const std::size_t start = lastCommandStart(command);
    const std::string_view last = std::string_view(command).substr(start);
    // Also ensures that the csh branch below finds at least one word for front().
    if (commandExecutableName(last).empty()) return command;
    const std::string before = command.substr(0, start);
    const std::string name(sessionMarkerName);
    switch (family) {
        case ShellFamily::bourne:
        case ShellFamily::fish:
            // With id 7, "cd /x; vim a" becomes "cd /x; QUORVALE_SESSION_ID=7 vim a".
            return before + name + "=" + sessionID + " " + std::string(last);
        case ShellFamily::csh:
            if (isCshBuiltinOfItsOwn(splitShellWords(last).front())) return command;
            // The parentheses keep the setenv from outliving the command: "cd /x; vim a" becomes
            // "cd /x; (setenv QUORVALE_SESSION_ID 7; vim a)".
            return before + "(setenv " + name + " " + sessionID + "; " + std::string(last) + ")";
    }
    return command;
}

}  // namespace quorvale
