// Medians and spreads of timing samples, the locale-free texts the
// benchmarks print them with, the counts their command lines set and the
// machine's load beside them.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale::bench {

// A sample set as the benchmarks report it: the median and the 10th and 90th
// percentiles (linear between neighbouring samples), and the worst (the
// largest), in the samples' unit.
struct Summary {
    std::size_t count = 0;
    double median = 0;
    double p10 = 0;
    double p90 = 0;
    double worst = 0;
};

Summary summarize(std::vector<double> samples);

// `value` with `decimals` digits after the point, whatever LC_NUMERIC says
// (Qt sets it from the environment, and printf follows it).
std::string fixed(double value, int decimals);

// "3.21 [2.90-3.80]": median [p10-p90], each with `decimals` digits;
// "-" without samples.
std::string describe(const Summary& summary, int decimals = 2);
// The same followed by the worst: "3.21 [2.90-3.80] 9.10".
std::string describeWithWorst(const Summary& summary, int decimals = 2);

// "x2.41": the ratio of the medians; "-" when either set is empty.
std::string ratio(const Summary& numerator, const Summary& denominator);

// Reads a command line of "--name N" options, each N into the count its
// name maps to, raised to at least 1. Throws std::runtime_error for a name
// it does not know or a missing number.
void readCounts(int argc, char** argv, const std::map<std::string_view, int*>& counts);

// `text` with spaces added up to `width` characters, for a table's column.
std::string pad(std::string text, std::size_t width);

// "0.52 0.58 0.59": the system's load averages over 1, 5 and 15 minutes.
std::string loadAverage();

}  // namespace quorvale::bench
