#pragma once

#include <QString>

#include <memory>

class OcrReader;

// Makes OcrEngines from the engine library (FileName, beside the program), loaded on the
// first call and kept loaded for the rest of the run. The program itself does not link
// Tesseract: its libraries are loaded only when a picture is to be read.
namespace OcrEngineLoader {

inline constexpr const char *FileName = "marqelo-ocr-engine.so";
// The library's entry point: a new engine with the default languages, owned by the caller.
inline constexpr const char *EntryPoint = "marqelo_create_ocr_engine";

// A new engine (which may still not be ready: see its initError()), or null with the reason
// for the user in *error when the library in folder cannot be loaded. Any thread.
std::unique_ptr<OcrReader> create(const QString &folder, QString *error);

} // namespace OcrEngineLoader
