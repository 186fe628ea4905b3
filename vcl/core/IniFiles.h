#pragma once
// Profile (INI) files with the Windows profile-file rules. No Qt here: the standard
// library, POSIX and iconv only.
//
// A bare file name ("MORIVAN.ini") lives in the Windows directory, which is
// $XDG_CONFIG_HOME/morivan (default ~/.config/morivan); a name holding a slash is a path.

#include "vcl/core/System.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Copies the value of Key in Section, or Default when there is none, into Buffer, cut to
// Size - 1 bytes and a terminating zero, and returns the number of bytes copied. Strings
// are code page 932 bytes.
unsigned GetPrivateProfileStringA(const char* Section, const char* Key, const char* Default,
                                  char* Buffer, unsigned Size, const char* FileName);

// Stores Value under Key in Section, creating file, section and key as needed. Returns
// nonzero on success and 0 on failure (errno tells why).
int WritePrivateProfileStringA(const char* Section, const char* Key, const char* Value,
                               const char* FileName);

// The layer beneath the profile functions, open for the tests and the fuzz target. Section,
// key and value are CP932 bytes, as at the profile functions.
namespace profile {

// A read gives at most this many bytes of a value (a 1024-byte buffer with its zero).
inline constexpr std::size_t kReadLimit = 1023;

// The value of Key in Section of a profile file's bytes, cut to at most Limit bytes and never
// inside a double-byte character; nothing when the file holds no such key.
std::optional<std::string> Lookup(std::string_view File, std::string_view Section,
                                  std::string_view Key, std::size_t Limit = kReadLimit);

// The file's bytes after storing Value under Key in Section; nothing when the value cannot be
// stored (a CR, LF or NUL in section, key or value, or bytes that a UTF-8 file cannot hold).
std::optional<std::string> Update(std::string_view File, std::string_view Section,
                                  std::string_view Key, std::string_view Value);

// The path a profile file name stands for: a name holding a slash as given, a bare name in
// the Windows directory. "" when there is no home folder to put it in.
std::string ResolvePath(const std::string& FileName);

// $Variable when it holds an absolute path, otherwise $HOME/DefaultUnderHome (the XDG base
// directory rule); "" when there is no home folder.
std::string XdgBaseDirectory(const char* Variable, const char* DefaultUnderHome);

// Creates Path and its missing parents with mode 0700. Returns false with errno set when a
// folder cannot be made or a part of Path is not a folder.
bool MakePrivateDirectories(const std::string& Path);

// The Windows directory: XdgBaseDirectory("XDG_CONFIG_HOME", ".config") + "/morivan".
std::string WindowsDirectory();

} // namespace profile

class TIniFile : public TObject {
public:
    // Keeps the name as given; touches no file.
    explicit TIniFile(const String& FileName);
    ~TIniFile() override;

    const String& FileName() const { return fileName_; }

    // UTF-8 in and out; the file holds code page 932. At most 1023 bytes of the stored
    // value are read, never half a character; bytes that are not CP932 read as U+FFFD.
    String ReadString(const String& Section, const String& Ident, const String& Default);

    // Raises Exception("<FileName> に書き込めません") when the write cannot be made; the old
    // file then stays as it was.
    void WriteString(const String& Section, const String& Ident, const String& Value);

    // Writes each pair as WriteString does, one after the other, each write a whole
    // replacement of the file that stands alone; the folder's lock is taken and the folder
    // flushed once for all. Raises as WriteString at the first that cannot be made, the ones
    // before it written.
    void WriteStrings(const String& Section,
                      const std::vector<std::pair<String, String>>& IdentValues);

    // Destroys the object, as the platform's Free.
    void Free() { delete this; }

private:
    String fileName_;
};
