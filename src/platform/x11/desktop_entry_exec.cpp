// Parsing desktop-entry Exec lines into argument vectors and checking desktop-entry ids.
#include "platform/x11/desktop_entry_exec.h"

#include <optional>

namespace quorvale {

// Checks desktop-entry ids and splits Exec values into argument vectors without a shell. Both
// public parsers hand over to execArguments, which first undoes the value's escapes and then walks
// the text once, tracking quotes and field codes; they differ only in whether a target is passed.
// An empty result means there is nothing to run, so callers must test for it before using the
// first argument.
bool isValidDesktopEntryId(const std::string& id) {
    if (id.empty() || id.front() == '.' || id.front() == '-') return false;
    if (id.find("..") != std::string::npos) return false;
    for (const char c : id) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '.' && c != '-' && c != '_') return false;
    }
    return true;
}

namespace {

// The escapes every string value of an entry may hold, undone before the
// Exec quoting is read ("\\\\" in the file is one "\\" for the quoting).
std::string unescapeValue(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default:
                // An unknown escape keeps its backslash, so \" and \$ still reach the quoting step
                // in execArguments.
                out += '\\';
                out += value[i];
        }
    }
    return out;
}

}  // namespace

namespace {

std::vector<std::string> execArguments(const std::string& line, const DesktopEntryFields& fields,
                                       const std::string* target) {
    const std::string exec = unescapeValue(line);
    bool targetPlaced = false;
    std::vector<std::string> arguments;
    // No value means the scan is between words, while an empty string is a word already begun. An
    // opening quote begins one, so "" gives an empty argument, and inside quotes the word can be
    // appended to without a check.
    std::optional<std::string> current;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                const char next = exec[i + 1];
                // Before any other character the backslash is ordinary text and stays.
                if (next == '"' || next == '`' || next == '$' || next == '\\') {
                    *current += next;
                    ++i;
                } else {
                    *current += c;
                }
            } else {
                *current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            // Resetting afterwards makes a run of blanks end just one word.
            if (current) arguments.push_back(*current);
            current.reset();
        } else if (c == '"') {
            if (!current) current.emplace();
            quoted = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[++i];
            const bool endsWord = i + 1 >= exec.size() || exec[i + 1] == ' ' || exec[i + 1] == '\t';
            if (code == '%') {
                if (!current) current.emplace();
                *current += '%';
            } else if (!current && endsWord) {
                // A field code standing alone: its value as arguments of
                // their own, or none at all.
                const bool takesTarget = code == 'u' || code == 'U' || code == 'f' || code == 'F';
                // Only the first such code takes the target; later ones match no branch and leave
                // no argument.
                if (takesTarget && target && !targetPlaced) {
                    // Assigned whole and not scanned again: "viewer %u" with the target "a b"
                    // gives "viewer" and "a b", and quotes or percent signs in the target have no
                    // effect.
                    current = *target;
                    targetPlaced = true;
                } else if (code == 'i' && !fields.icon.empty()) {
                    // The option is pushed at once, while the icon waits as the current word for
                    // the next blank or the end of the line.
                    arguments.emplace_back("--icon");
                    current = fields.icon;
                } else if (code == 'c' && !fields.name.empty()) {
                    current = fields.name;
                } else if (code == 'k' && !fields.location.empty()) {
                    current = fields.location;
                }
            } else {
                // Inside a word only the name and the location make sense;
                // any other code just goes.
                if (!current) current.emplace();
                // With the name Text, "--title=%c" becomes "--title=Text". "--file=%f" becomes
                // "--file=", and the target is then appended as the last argument.
                if (code == 'c') *current += fields.name;
                if (code == 'k') *current += fields.location;
            }
        } else {
            // A percent sign that ends the line has no code after it and lands here as plain text.
            if (!current) current.emplace();
            *current += c;
        }
    }
    if (quoted) return {};
    if (current) arguments.push_back(*current);
    // An empty first word, as from a line starting with "" and a blank, names no program.
    if (!arguments.empty() && arguments.front().empty()) return {};
    if (target && !targetPlaced && !arguments.empty()) arguments.push_back(*target);
    return arguments;
}

}  // namespace

std::vector<std::string> desktopEntryExecArguments(const std::string& exec, const DesktopEntryFields& fields) {
    return execArguments(exec, fields, nullptr);
}

std::vector<std::string> desktopEntryExecArgumentsOpening(const std::string& exec, const DesktopEntryFields& fields,
                                                          const std::string& target) {
    return execArguments(exec, fields, &target);
}

}  // namespace quorvale
