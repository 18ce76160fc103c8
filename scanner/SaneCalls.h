#pragma once

#include <sane/sane.h>

#include <QString>

#include <functional>

// The entry points of the SANE library that the scanner link uses, resolved at run time so
// that the program starts (with scanning unavailable) on a machine without SANE. Each member
// may be replaced, which lets a test put a fault between the link and a real device.
struct SaneCalls
{
    std::function<SANE_Status(SANE_Int *version, SANE_Auth_Callback authorize)> init;
    std::function<void()> exit;
    std::function<SANE_Status(const SANE_Device ***list, SANE_Bool localOnly)> getDevices;
    std::function<SANE_Status(SANE_String_Const name, SANE_Handle *handle)> open;
    std::function<void(SANE_Handle handle)> close;
    std::function<const SANE_Option_Descriptor *(SANE_Handle handle, SANE_Int option)> optionDescriptor;
    std::function<SANE_Status(SANE_Handle handle, SANE_Int option, SANE_Action action, void *value, SANE_Int *info)>
        controlOption;
    std::function<SANE_Status(SANE_Handle handle)> start;
    std::function<SANE_Status(SANE_Handle handle, SANE_Parameters *parameters)> getParameters;
    std::function<SANE_Status(SANE_Handle handle, SANE_Byte *data, SANE_Int maxLength, SANE_Int *length)> read;
    std::function<void(SANE_Handle handle)> cancel;

    // True when every entry point is set.
    bool isComplete() const;

    // Loads the library (by default the system's libsane.so.1) and resolves every entry
    // point; an empty set when the library or any entry point is missing. The library stays
    // loaded for the rest of the run.
    static SaneCalls load(const QString &library = QStringLiteral("sane"), int version = 1);
};
