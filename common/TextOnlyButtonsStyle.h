#pragma once

#include <QProxyStyle>

// The application's style with dialog buttons that show their text alone. The standard
// buttons' icons (OK, Cancel, Yes, No) take room the style does not give back in a
// right-to-left button, so an Arabic caption such as "حسنًا" ran under its icon.
class TextOnlyButtonsStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextOnlyButtonsStyle)

public:
    // Takes ownership of base.
    explicit TextOnlyButtonsStyle(QStyle *base) : QProxyStyle(base) {}

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
