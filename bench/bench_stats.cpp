// Quantiles, summaries and ratios of timing samples, printed without the locale; the counts of a command line and the load average.
#include "bench_stats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace quorvale::bench {

namespace {

// The q-quantile of sorted samples, interpolated between the two nearest.
double quantile(const std::vector<double>& sorted, double q) {
    // Needs at least one sample, since size() - 1 wraps on an empty vector; summarize returns
    // before that. With five samples and q = 0.9 the position is 3.6, so the result lies 0.6 of
    // the way from sorted[3] to sorted[4].
    const double position = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    // Clamped because the position can be the last index, as it is with a single sample, where
    // below + 1 would read past the end.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double weight = position - static_cast<double>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * weight;
}

}  // namespace

// Taken by value because the quantiles need sorted samples and the caller's order must stay as it
// was.
Summary summarize(std::vector<double> samples) {
    Summary s;
    s.count = samples.size();
    // A count of 0 is what describe and ratio check to print "-" instead of figures.
    if (samples.empty()) return s;
    std::sort(samples.begin(), samples.end());
    s.median = quantile(samples, 0.5);
    s.p10 = quantile(samples, 0.1);
    s.p90 = quantile(samples, 0.9);
    s.worst = samples.back();
    return s;
}

// A value with too many digits for the buffer gives "?".
std::string fixed(double value, int decimals) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("?");
}

std::string describe(const Summary& summary, int decimals) {
    if (summary.count == 0) return "-";
    return fixed(summary.median, decimals) + " [" + fixed(summary.p10, decimals) + "-" + fixed(summary.p90, decimals) +
           "]";
}

std::string describeWithWorst(const Summary& summary, int decimals) {
    if (summary.count == 0) return "-";
    return describe(summary, decimals) + " " + fixed(summary.worst, decimals);
}

// Divides the two medians, so 3.0 over 2.0 gives "x1.50"; a zero median below the line gives "-".
std::string ratio(const Summary& numerator, const Summary& denominator) {
    if (numerator.count == 0 || denominator.count == 0 || denominator.median <= 0) return "-";
    return "x" + fixed(numerator.median / denominator.median, 2);
}

// Each name must be followed by its number, which is raised to at least 1; a value that is not a
// number makes std::stoi throw.
void readCounts(int argc, char** argv, const std::map<std::string_view, int*>& counts) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto count = counts.find(arg);
        if (count == counts.end()) throw std::runtime_error("unknown argument " + std::string(arg));
        if (i + 1 >= argc) throw std::runtime_error("missing number after " + std::string(arg));
        *count->second = std::max(1, std::stoi(argv[++i]));
    }
}

// Text already wider than the column is kept whole, not cut.
std::string pad(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// If the file cannot be read, the three averages stay empty and only the separating spaces return.
std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace quorvale::bench
