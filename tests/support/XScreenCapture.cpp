/*
 * Copies a rectangle of the X root window into an RGB image through a connection of its own, so
 * the picture holds what the server shows there, other windows included. It returns a null image
 * when the library, a function, the display or the grab is not to be had, so callers check the
 * image before sampling it.
 */
#include "XScreenCapture.h"

#include <dlfcn.h>

// Xlib's types only: its functions are looked up at run time, as the framework does.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace grs_test
{
juce::Image captureScreenArea(juce::Rectangle<int> area)
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    // isEmpty also covers negative sizes, which the unsigned casts below would turn into huge
    // ones.
    if (x11 == nullptr || area.isEmpty())
        return {};
    auto* open = reinterpret_cast<Display* (*) (const char*)>(dlsym(x11, "XOpenDisplay"));
    auto* close = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    auto* rootWindow = reinterpret_cast<Window (*)(Display*)>(dlsym(x11, "XDefaultRootWindow"));
    auto* getImage = reinterpret_cast<XImage* (*) (Display*, Drawable, int, int, unsigned int, unsigned int,
                                                   unsigned long, int)>(dlsym(x11, "XGetImage"));
    auto* sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x11, "XSync"));
    if (open == nullptr || close == nullptr || rootWindow == nullptr || getImage == nullptr || sync == nullptr)
        return {};

    Display* display = open(nullptr);
    if (display == nullptr)
        return {};
    sync(display, False);
    // The area must lie on the screen: otherwise the server answers BadMatch, which ends the
    // process under Xlib's default error handler and gives null under a tolerant one.
    XImage* shot = getImage(display, rootWindow(display), area.getX(), area.getY(), (unsigned int) area.getWidth(),
                            (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    juce::Image image;
    if (shot != nullptr)
    {
        image = juce::Image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                // The shifts fit 8-bit channels with red highest: 0x336699 gives 0x33, 0x66 and
                // 0x99.
                const unsigned long value = XGetPixel(shot, x, y);
                pixels.setPixelColour(x, y,
                                      juce::Colour((juce::uint8)((value & shot->red_mask) >> 16),
                                                   (juce::uint8)((value & shot->green_mask) >> 8),
                                                   (juce::uint8)(value & shot->blue_mask)));
            }
        // Like XGetPixel, a macro that calls through the image's own function table, so neither
        // needs a dlsym lookup.
        XDestroyImage(shot);
    }
    close(display);
    return image;
}
} // namespace grs_test
