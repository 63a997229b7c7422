// Turns the readable table sources (UTF-8, tab-separated, '#' comments) into
// the game's table files: UTF-16LE with a byte-order mark and CR LF line ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/datagen/table_schema.h"

// One row as written in a source, every text already in all four languages.
struct TableRow {
    std::vector<std::string> fields;   // UTF-8
    int line = 0;                      // source line, 0 for generated rows
    std::string file;                  // source file, empty for generated rows
};

struct TableError {
    std::string message;   // "<file>:<line>: <what is wrong>"
};

// Reads a source: blank lines and lines starting with '#' are dropped; every
// tab separates two fields. A row gives either all of its table's fields or
// one field per text (the English text, copied into the other languages).
// Ids must lie inside the table and appear once. Throws TableError.
std::vector<TableRow> ReadTableSource(const std::filesystem::path& path, const TableSchema& table);

// Checks rows made by the generator itself against the table. Throws TableError.
void CheckGeneratedRows(const std::vector<TableRow>& rows, const TableSchema& table);

// The table file's bytes. A row whose last field is empty ends with two tabs,
// since the game's reader drops one tab at the end of a line.
std::string EncodeTableFile(const std::vector<TableRow>& rows);

// UTF-8 to UTF-16; false on a malformed sequence.
bool Utf8ToUtf16(const std::string& in, std::u16string& out);

// A source may be split by topic: "stem.tsv" and any "stem.<topic>.tsv" beside
// it, so screens can keep their rows apart. Sorted by name; the plain file first.
std::vector<std::filesystem::path> SourceParts(const std::filesystem::path& dir, const std::string& stem);

// Reads every part of a table's source (SourceParts); ids must appear once
// across all of them. Throws TableError.
std::vector<TableRow> ReadTableSources(const std::vector<std::filesystem::path>& parts, const TableSchema& table);

// A readable list of the generator's own (pictures, sounds): the same comment
// rules, each line exactly `fields` tab-separated fields. `path` names the
// plain list; its topic parts beside it are read after it. Throws TableError.
std::vector<TableRow> ReadListSource(const std::filesystem::path& path, int fields);
// Reads a list field as a number or an ARGB colour written in hex; throws
// TableError naming the file and line.
int ListInt(const std::filesystem::path& path, const TableRow& row, std::size_t field);
std::uint32_t ListColour(const std::filesystem::path& path, const TableRow& row, std::size_t field);
double ListNumber(const std::filesystem::path& path, const TableRow& row, std::size_t field);
