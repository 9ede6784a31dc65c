// makecase: writes a complete, small test case for pelmox.
//
//   makecase DIR [--seed N] [--alpha A] [--shear S] [--amplitude X]
//                [--ntime N] [--time0 T] [--symmetric]
//
// DIR/NormalRun/wudra.txt  the boundary response matrix
// DIR/run/                 the working directory of a run: npelmox.inp
//                          (alpha, shear, NTIME) and the restart state
//                          pminus.bin (TIME0, PMINUS), pzero.bin,
//                          tminus.bin, tzero.bin
//
// Boundary matrix (independent of the seed): the outer row is the linear
// extrapolation 2 P(NR-1, j) - P(NR-2, j), plus a weak smooth coupling to
// the neighbouring columns of row NR-1, w(d) = 1e-3 cos(pi d / 8) for
// 1 <= |d| <= 3 (periodic in the column), taken off the diagonal weight
// so that every row of BOUND still sums to 1.
//
// Fields: F(i, j) = X r (1 - r) sum_{m=1..3} (a_m cos m theta + b_m sin m theta)
// with r = (i-1) DR and theta = (j-1) DTHETA, so that P and T vanish on the
// axis row and the outer row. The coefficients a_m, b_m lie in [-1, 1] and
// come from the seed, one set for P and one for T; the previous time level
// equals the current one (the run starts from rest in time). With
// --symmetric, P keeps only its sine terms and T only its cosine terms: a
// state of the symmetric parity family (P odd, T even under theta -> -theta).

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "grid.hpp"
#include "records.hpp"

namespace {

struct Options {
    std::string dir;
    std::uint64_t seed = 1;
    double alpha = 2.5;
    double shear = -1000.0;
    double amplitude = 0.1;
    int ntime = 1;
    double time0 = 0.0;
    bool symmetric = false;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "makecase: %s\n"
                 "usage: makecase DIR [--seed N] [--alpha A] [--shear S] "
                 "[--amplitude X] [--ntime N] [--time0 T] [--symmetric]\n",
                 why);
    std::exit(2);
}

template <typename T>
T parse(const char* option, const char* text) {
    T value{};
    const char* end = text + std::strlen(text);
    const auto res = std::from_chars(text, end, value);
    if (res.ec != std::errc() || res.ptr != end || end == text)
        usage((std::string("bad value for ") + option + ": \"" + text + "\"").c_str());
    return value;
}

Options parse_options(int argc, char** argv) {
    Options o;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg.rfind("--", 0) != 0) {
            if (!o.dir.empty()) usage("more than one directory given");
            o.dir = arg;
            continue;
        }
        if (arg == "--symmetric") {
            o.symmetric = true;
            continue;
        }
        if (k + 1 >= argc) usage(("missing value for " + arg).c_str());
        const char* v = argv[++k];
        if (arg == "--seed") o.seed = parse<std::uint64_t>(arg.c_str(), v);
        else if (arg == "--alpha") o.alpha = parse<double>(arg.c_str(), v);
        else if (arg == "--shear") o.shear = parse<double>(arg.c_str(), v);
        else if (arg == "--amplitude") o.amplitude = parse<double>(arg.c_str(), v);
        else if (arg == "--ntime") o.ntime = parse<int>(arg.c_str(), v);
        else if (arg == "--time0") o.time0 = parse<double>(arg.c_str(), v);
        else usage(("unknown option " + arg).c_str());
    }
    if (o.dir.empty()) usage("no directory given");
    return o;
}

// splitmix64: a small, portable stream of pseudo-random numbers.
struct Random {
    std::uint64_t state;
    double uniform() {  // in [-1, 1)
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
    }
};

std::vector<double> boundary_matrix() {
    using grid::NG;
    const double pi = std::acos(-1.0);
    std::vector<double> bound(static_cast<std::size_t>(NG) * 2 * NG, 0.0);
    auto at = [&](int j, int k) -> double& {
        return bound[static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(k - 1) * NG];
    };
    for (int j = 1; j <= NG; ++j) {
        double coupling = 0.0;
        for (int d = -3; d <= 3; ++d) {
            if (d == 0) continue;
            const int column = (j - 1 + d + NG) % NG + 1;
            const double w = 1e-3 * std::cos(pi * d / 8.0);
            at(j, NG + column) = w;
            coupling += w;
        }
        at(j, j) = -1.0;
        at(j, NG + j) = 2.0 - coupling;
    }
    return bound;
}

void write_boundary_file(const std::string& path, const std::vector<double>& bound) {
    const std::string zero = rec::exponent_field(0.0, 20, 13, 'D');
    std::string text;
    text.reserve(bound.size() / 4 * 81);
    for (std::size_t n = 0; n < bound.size(); ++n) {
        text += bound[n] == 0.0 ? zero : rec::exponent_field(bound[n], 20, 13, 'D');
        if (n % 4 == 3) text += '\n';
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
        std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// Which angular terms a field keeps.
enum class Terms { all, cosines, sines };

std::vector<double> smooth_field(Random& random, double amplitude,
                                 Terms terms = Terms::all) {
    using grid::NG;
    using grid::NR;
    double a[4], b[4];
    for (int m = 1; m <= 3; ++m) {
        a[m] = random.uniform();
        b[m] = random.uniform();
        if (terms == Terms::sines) a[m] = 0.0;
        if (terms == Terms::cosines) b[m] = 0.0;
    }
    const grid::Constants c = grid::constants(std::acos(-1.0), 1.0);
    std::vector<double> f(grid::NPOINTS, 0.0);
    for (int j = 1; j <= NG; ++j) {
        const double theta = (j - 1) * c.DTHETA;
        double angular = 0.0;
        for (int m = 1; m <= 3; ++m)
            angular += a[m] * std::cos(m * theta) + b[m] * std::sin(m * theta);
        for (int i = 1; i <= NR; ++i) {
            const double r = (i - 1) * c.DR;
            f[grid::at(i, j, NR)] = amplitude * r * (1.0 - r) * angular;
        }
    }
    return f;
}

std::string shortest(double v) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void write_run_parameters(const std::string& path, const Options& o) {
    rec::File f;
    rec::open_file(f, path);
    rec::write_free(f, {std::string_view(shortest(o.alpha))});
    rec::write_free(f, {std::string_view(shortest(o.shear))});
    rec::write_free(f, {o.ntime});
    rec::close_file(f);
}

void write_restart(const std::string& path, const std::vector<double>& field,
                   const double* time0 = nullptr) {
    rec::File f;
    rec::open_file(f, path);
    if (time0 != nullptr) rec::write_framed(f, {*time0});
    rec::write_framed(f, {rec::Item(field.data(), field.size())});
    rec::close_file(f);
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse_options(argc, argv);
    const std::filesystem::path root(o.dir);
    const std::string normal = (root / "NormalRun").string();
    const std::string run = (root / "run").string();
    std::error_code ec;
    std::filesystem::create_directories(normal, ec);
    if (!ec) std::filesystem::create_directories(run, ec);
    if (ec) {
        std::fprintf(stderr, "makecase: cannot create %s: %s\n", o.dir.c_str(),
                     ec.message().c_str());
        return 1;
    }

    write_boundary_file(normal + "/wudra.txt", boundary_matrix());

    Random random{o.seed};
    const std::vector<double> p =
        smooth_field(random, o.amplitude, o.symmetric ? Terms::sines : Terms::all);
    const std::vector<double> t =
        smooth_field(random, o.amplitude, o.symmetric ? Terms::cosines : Terms::all);
    write_run_parameters(run + "/npelmox.inp", o);
    write_restart(run + "/pminus.bin", p, &o.time0);
    write_restart(run + "/pzero.bin", p);
    write_restart(run + "/tminus.bin", t);
    write_restart(run + "/tzero.bin", t);
    return 0;
}
