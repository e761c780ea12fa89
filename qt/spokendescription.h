#pragma once

class QWidget;

// Tells a screen reader the new accessible description of a widget, with its
// text. Qt 6.4's AT-SPI bridge sends a changed description with the object in
// place of the text, and a screen reader then has nothing to speak (Orca 43
// refuses it): below 6.5 the window sends the change itself, on the bridge's
// own connection, so that the reader takes it for the widget it knows.
void tellDescriptionChanged(QWidget* widget);
