// Time of one screen password check against a stored verifier, as the lock window and the
// return make it. Prints one JSON line: the verifier's Argon2id parameters and the times.
//
//   password_check_bench [RUNS]

#include "settings/ScreenPassword.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The decimal after "<name>=" in the verifier, or -1.
long Parameter(const std::string& verifier, const std::string& name) {
    const size_t at = verifier.find("$" + name + "=") != std::string::npos
                          ? verifier.find("$" + name + "=") + 1
                          : verifier.find("," + name + "=") + 1;
    if (at == 0)
        return -1;
    return std::strtol(verifier.c_str() + at + name.size() + 1, nullptr, 10);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const String password = "ひみつpass1";
    const String verifier = PasswordStoredForm(password);

    std::vector<double> right, wrong;
    PasswordCheck(password, verifier); // first use: libsodium's set-up and the page faults
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        const bool passes = PasswordCheck(password, verifier);
        auto t1 = std::chrono::steady_clock::now();
        const bool fails = !PasswordCheck("ひみつpass2", verifier);
        auto t2 = std::chrono::steady_clock::now();
        if (!passes || !fails) {
            std::fprintf(stderr, "password_check_bench: the check gave a wrong answer\n");
            return 1;
        }
        right.push_back(std::chrono::duration<double>(t1 - t0).count());
        wrong.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    std::printf("{\"m_kib\": %ld, \"t\": %ld, \"p\": %ld, \"runs\": %d, \"check_s\": %.6f, "
                "\"wrong_s\": %.6f, \"min_s\": %.6f}\n",
                Parameter(verifier, "m"), Parameter(verifier, "t"), Parameter(verifier, "p"), runs,
                Median(right), Median(wrong), *std::min_element(right.begin(), right.end()));
    return 0;
}
