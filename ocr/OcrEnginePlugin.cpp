// The entry point of the engine library that the program loads when a picture is to be
// read (OcrEngineLoader): a new engine, owned by the caller.

#include "OcrEngine.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT OcrReader *marqelo_create_ocr_engine()
{
    return new OcrEngine;
}
