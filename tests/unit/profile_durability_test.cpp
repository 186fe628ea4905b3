// Writes that lose nothing: killed writers leave the old file or the new one, and writers in
// several processes at once all get their keys in.

#include "support/Files.h"
#include "support/TempHome.h"
#include "vcl/core/IniFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The whole file for a given counter value: the counter's line sits between other keys, so
// a torn write would show in the bytes around it too.
std::string Expected(const std::string& counter) {
    return "[MORIVAN]\r\nData1-A=\x8e\xd0\x92\xb7\x8e\xba\r\nData1-B=note\r\n"
           "[CRASH]\r\nCounter=" +
           counter +
           "\r\nAfter=still here\r\n"
           "[PW]\r\nLOCK=$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
           "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g\r\n";
}

// Values of changing length, so that each rename really replaces the file's size too.
std::string CounterValue(long n) {
    return std::to_string(n) + std::string(n % 13, '.');
}

long CounterNumber(const std::string& value) {
    return std::stol(value);
}

TEST(ProfileDurability, KilledWriterLeavesTheOldFileOrTheNewOne) {
    TempHome home;
    fs::create_directories(home.ConfigDir());
    std::ofstream(home.SettingsPath(), std::ios::binary) << Expected(CounterValue(0));

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
    long last = 0;
    for (int round = 1; round <= 60; ++round) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writes the next counter values until killed, telling the parent after the
            // first one; a failed write ends the child, which the parent sees.
            close(started[0]);
            long n = round * 1000000L;
            try {
                for (;;) {
                    TIniFile("MORIVAN.ini").WriteString("CRASH", "Counter", CounterValue(++n));
                    if (started[1] >= 0 && write(started[1], "w", 1) == 1) {
                        close(started[1]);
                        started[1] = -1;
                    }
                }
            } catch (...) {
            }
            _exit(1);
        }
        close(started[1]);
        char c;
        ASSERT_EQ(read(started[0], &c, 1), 1) << "the writer failed its first write";
        close(started[0]);
        // Somewhere in one of the writes that follow: lock, read, temporary file, flush,
        // rename or folder flush.
        usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself in round " << round;

        const std::string value = TIniFile("MORIVAN.ini").ReadString("CRASH", "Counter", "");
        ASSERT_FALSE(value.empty()) << "round " << round;
        ASSERT_EQ(FileBytes(home.SettingsPath()), Expected(value)) << "round " << round;
        // One of this round's writes (the killed one or one before it); it also shows that
        // the lock of the writer killed before was released.
        const long n = CounterNumber(value);
        ASSERT_TRUE(n > round * 1000000L && n < (round + 1) * 1000000L && n > last)
            << "round " << round << " read " << n;
        last = n;
    }

    // Temporary files of killed writers are cleared by the next write.
    TIniFile("MORIVAN.ini").WriteString("CRASH", "Counter", "done");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(home.ConfigDir()))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".MORIVAN.ini.lock", "MORIVAN.ini"}));
    EXPECT_EQ(FileBytes(home.SettingsPath()), Expected("done"));
}

// A first start writes ten keys under one lock and one folder flush: each write stands alone,
// so a writer killed among them leaves the earlier ones of its batch, in order, and a whole file.
TEST(ProfileDurability, KilledBatchWriterLeavesTheWritesBeforeItInOrder) {
    TempHome home;
    constexpr int kKeys = 5;
    auto key = [](int k) { return "Data" + std::to_string(k) + "-A"; };
    auto batch = [&](long n) {
        std::vector<std::pair<String, String>> entries;
        for (int k = 1; k <= kKeys; ++k)
            entries.emplace_back(key(k), CounterValue(n));
        return entries;
    };
    TIniFile("MORIVAN.ini").WriteStrings("MORIVAN", batch(0));

    std::mt19937 random(20261231);
    std::uniform_int_distribution<int> delayMicroseconds(0, 6000);
    for (int round = 1; round <= 30; ++round) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(started[0]);
            long n = round * 1000000L;
            try {
                for (;;) {
                    TIniFile("MORIVAN.ini").WriteStrings("MORIVAN", batch(++n));
                    if (started[1] >= 0 && write(started[1], "w", 1) == 1) {
                        close(started[1]);
                        started[1] = -1;
                    }
                }
            } catch (...) {
            }
            _exit(1);
        }
        close(started[1]);
        char c;
        ASSERT_EQ(read(started[0], &c, 1), 1) << "the writer failed its first batch";
        close(started[0]);
        usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself in round " << round;

        // Every key of this round's batches; the first keys at most one batch ahead of the last.
        std::vector<long> values;
        std::string whole = "[MORIVAN]\r\n";
        for (int k = 1; k <= kKeys; ++k) {
            const std::string value = TIniFile("MORIVAN.ini").ReadString("MORIVAN", key(k), "");
            ASSERT_FALSE(value.empty()) << "round " << round << ", key " << k;
            values.push_back(CounterNumber(value));
            whole += key(k) + "=" + value + "\r\n";
        }
        ASSERT_EQ(FileBytes(home.SettingsPath()), whole) << "round " << round;
        for (int k = 1; k < kKeys; ++k)
            ASSERT_TRUE(values[k - 1] == values[k] || values[k - 1] == values[k] + 1)
                << "round " << round << ": key " << k << " holds " << values[k - 1] << ", key "
                << k + 1 << " " << values[k];
        ASSERT_GT(values.back(), round * 1000000L) << "round " << round;
    }
}

TEST(ProfileDurability, ConcurrentWritersOfDifferentKeysLoseNothing) {
    TempHome home;
    TIniFile("MORIVAN.ini").WriteString("MORIVAN", "Data1-A", "always there");

    constexpr int kWriters = 8;
    constexpr int kWritesEach = 25;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    // The writers, and one reader that must see a whole file at every moment.
    for (int i = 0; i <= kWriters; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(gate[1]);
            char c;
            if (read(gate[0], &c, 1) != 0) // returns 0 once the parent opens the gate
                _exit(4);
            int status = 0;
            try {
                if (i == kWriters) {
                    for (int r = 0; r < 400; ++r) {
                        if (TIniFile("MORIVAN.ini").ReadString("MORIVAN", "Data1-A", "") !=
                            "always there")
                            status = 2;
                    }
                } else if (i % 2 == 0) {
                    for (int n = 1; n <= kWritesEach; ++n)
                        TIniFile("MORIVAN.ini")
                            .WriteString("WRITERS", "Writer" + std::to_string(i),
                                         std::to_string(n));
                } else { // two keys at a time, under one lock
                    for (int n = 1; n <= kWritesEach; ++n)
                        TIniFile("MORIVAN.ini")
                            .WriteStrings("WRITERS",
                                          {{"Writer" + std::to_string(i), std::to_string(n)},
                                           {"Batch" + std::to_string(i), std::to_string(n)}});
                }
            } catch (...) {
                status = 3;
            }
            _exit(status);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);
    for (std::size_t i = 0; i < children.size(); ++i) {
        int status = 0;
        ASSERT_EQ(waitpid(children[i], &status, 0), children[i]);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << (i == kWriters ? "reader" : "writer " + std::to_string(i))
            << " (2: a read saw no whole file, 3: a write failed)";
    }
    std::string expected = "[MORIVAN]\r\nData1-A=always there\r\n[WRITERS]\r\n";
    TIniFile ini("MORIVAN.ini");
    for (int i = 0; i < kWriters; ++i) {
        EXPECT_EQ(ini.ReadString("WRITERS", "Writer" + std::to_string(i), ""),
                  std::to_string(kWritesEach));
        if (i % 2 == 1) {
            EXPECT_EQ(ini.ReadString("WRITERS", "Batch" + std::to_string(i), ""),
                      std::to_string(kWritesEach));
        }
    }
    // Each key once, in the order of first writes (unknown), nothing else.
    auto bytes = FileBytes(home.SettingsPath()).value_or("");
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3 + kWriters + kWriters / 2);
}

} // namespace
