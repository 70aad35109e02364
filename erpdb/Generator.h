#pragma once
// Deterministic demo data: the same seed, title count and reference date give
// the same database, byte for byte in every table.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

namespace erpdb {

struct GeneratorOptions {
    std::int64_t titles = 12;
    std::uint64_t seed = 1;
    // The day the data is built around (days since 1970-01-01): emission and
    // settlement dates lie before it, due dates on both sides of it.
    std::int64_t today = 0;
    // Told the titles written so far, every 10,000 and at the end.
    std::function<void(std::int64_t)> progress;
};

struct GeneratorCounts {
    std::int64_t companies = 0, customers = 0, titles = 0, receipts = 0, instructions = 0, borderos = 0;
};

// Fills a database whose tables are installed and empty (indexes and
// triggers may come before or after). Runs
// in one transaction on the raw handle; throws std::runtime_error.
GeneratorCounts generate(sqlite3* db, const GeneratorOptions& options);

// Tax ids with their check digits: 9 base digits -> 11, 12 base digits -> 14.
std::string cpfWithCheckDigits(const std::string& nineDigits);
std::string cnpjWithCheckDigits(const std::string& twelveDigits);
bool isValidCpf(const std::string& digits);
bool isValidCnpj(const std::string& digits);

// A small 24-bit Windows bitmap (BMP stream) with a coloured band and a
// simple mark, for EMPRESA.LOGOTIPO.
std::vector<std::uint8_t> makeLogoBitmap(int width, int height, std::uint32_t rgb);
// The same stream behind the 8-byte header some ERP screens write
// (16-bit count 1, 16-bit type 256, 32-bit size of the rest; little endian).
std::vector<std::uint8_t> withLogoHeader(const std::vector<std::uint8_t>& bmp);

}  // namespace erpdb
