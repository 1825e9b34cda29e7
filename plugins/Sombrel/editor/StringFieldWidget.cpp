#include "editor/StringFieldWidget.h"

StringFieldWidget::StringFieldWidget (StringResonatorBank& stringBank)
    : bank (stringBank)
{
    setInterceptsMouseClicks (false, false);
}

void StringFieldWidget::update (float dt)
{
    if (dt <= 0.0f)
        dt = 1.0f / 30.0f;

    time += dt;

    if (time > 100000.0)
        time -= 100000.0;

    repaint();
}
