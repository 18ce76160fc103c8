#include "MagickSetup.h"

#include <Magick++.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <mutex>

namespace {

// The rules are matched in order and the last match decides, and the system's policy file is
// read after this one, so nothing here can widen what the system allows.
constexpr char Policy[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<policymap>
  <policy domain="delegate" rights="none" pattern="*" />
  <policy domain="path" rights="none" pattern="@*" />
  <policy domain="coder" rights="none" pattern="{SVG,SVGZ,MSVG,RSVG,MVG,MSL,TEXT,TXT,LABEL,CAPTION,PANGO,EPHEMERAL}" />
  <policy domain="coder" rights="none" pattern="{URL,HTTP,HTTPS,FTP,FILE,FD,INLINE,DATA,VID,X,SCREENSHOT,SHOW,WIN,PLT}" />
  <policy domain="coder" rights="none" pattern="{PS,PS2,PS3,EPS,EPSF,EPSI,EPI,EPT,PDF,EPDF,PDFA,XPS,PCL,AI,DOT,GV,HTML,SHTML}" />
</policymap>
)";

bool svgRefused()
{
    return MagickCore::IsRightsAuthorized(MagickCore::CoderPolicyDomain, MagickCore::ReadPolicyRights, "SVG")
        == MagickCore::MagickFalse;
}

} // namespace

namespace MagickSetup {

void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The policy file is read once, while the library starts; the folder that holds it is
        // private to this run and removed again right after.
        QTemporaryDir folder;
        bool written = false;
        if (folder.isValid()) {
            QFile file(folder.filePath(QStringLiteral("policy.xml")));
            written = file.open(QIODevice::WriteOnly) && file.write(Policy, sizeof Policy - 1) == qint64(sizeof Policy - 1);
        }
        const bool hadPath = qEnvironmentVariableIsSet("MAGICK_CONFIGURE_PATH");
        const QByteArray previous = qgetenv("MAGICK_CONFIGURE_PATH");
        if (written) {
            QByteArray path = QFile::encodeName(QDir::toNativeSeparators(folder.path()));
            if (hadPath && !previous.isEmpty())
                path += ':' + previous;
            qputenv("MAGICK_CONFIGURE_PATH", path);
        }
        Magick::InitializeMagick(nullptr);
        // Asking once loads every policy file now, while ours is still there.
        const bool inForce = svgRefused();
        if (hadPath)
            qputenv("MAGICK_CONFIGURE_PATH", previous);
        else
            qunsetenv("MAGICK_CONFIGURE_PATH");
        if (!inForce)
            qWarning("The image library's security policy of the program could not be put in force");
    });
}

bool policyInForce()
{
    initialise();
    return svgRefused();
}

} // namespace MagickSetup
