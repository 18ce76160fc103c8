#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: a private folder for the readers that take a file by its path
// (the input is written there and read back by the reader, as a file from outside would be),
// and the input taken as text.
namespace FuzzScratch {

// A folder of this process, made on first use and removed when the process ends. Every
// target process has its own, so parallel runs (-jobs, -fork) never share a file.
QString folder();

// Writes the input to folder()/name, replacing what was there, and gives its path.
QString write(const QString &name, const uint8_t *data, size_t size);
QString write(const QString &name, const QByteArray &bytes);

// The input as UTF-16 code units, unpaired surrogates and non-characters included: the
// widest "random Unicode" a QString can hold. An odd last byte is dropped.
QString utf16(const uint8_t *data, size_t size);

// Stops the run with a message when a property of a reader does not hold: libFuzzer keeps
// the input that did it, as it does for a crash.
[[noreturn]] void fail(const char *what, const QString &detail = QString());

} // namespace FuzzScratch
