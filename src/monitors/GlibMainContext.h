#pragma once

namespace orlavo {

// Makes sure sources attached to GLib's default main context run on the main thread. Qt serves
// them itself when its event dispatcher is GLib's (the usual case on Linux); otherwise (Qt built
// without GLib, or QT_NO_GLIB set) a main-thread timer iterates the context. Needs the
// application object; call on the main thread.
void serveGlibMainContext();

// Whether Qt's own event dispatcher serves the context.
bool qtServesGlibMainContext();

} // namespace orlavo
