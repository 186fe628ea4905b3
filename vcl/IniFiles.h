#pragma once
// Profile (INI) files with the Windows profile-file rules. No Qt here: the standard
// library, POSIX and iconv only.
//
// A bare file name ("MORIVAN.ini") lives in the Windows directory, which is
// $XDG_CONFIG_HOME/morivan (default ~/.config/morivan); a name holding a slash is a path.

#include "vcl/System.h"

#include <cstddef>

// Copies the value of Key in Section, or Default when there is none, into Buffer, cut to
// Size - 1 bytes and a terminating zero, and returns the number of bytes copied. Strings
// are code page 932 bytes.
unsigned GetPrivateProfileStringA(const char* Section, const char* Key, const char* Default,
                                  char* Buffer, unsigned Size, const char* FileName);

// Stores Value under Key in Section, creating file, section and key as needed. Returns
// nonzero on success and 0 on failure (errno tells why).
int WritePrivateProfileStringA(const char* Section, const char* Key, const char* Value,
                               const char* FileName);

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

    // Destroys the object, as the platform's Free.
    void Free() { delete this; }

private:
    String fileName_;
};
