// The factories of every engine library, handing out the fake engines.
// The tests install this one file under each engine library's name.

#include "fakeavcpress.h"
#include "fakelensgrab.h"
#include "fakepushlink.h"
#include "fakescenemix.h"
#include "fakescreengrab.h"
#include "fakesoundgrab.h"

#define FAKE_FACTORY extern "C" __attribute__((visibility("default")))

FAKE_FACTORY KxVelvane::ISoundgrab* createSoundgrab()
{
    return FakeSoundgrab::create();
}

FAKE_FACTORY KxVelvane::IScreengrab* createScreengrab()
{
    return FakeScreengrab::create();
}

FAKE_FACTORY KxVelvane::IAvcpress* createAvcpress()
{
    return FakeAvcpress::create();
}

FAKE_FACTORY KxVelvane::IPushlink* createPushlink()
{
    return FakePushlink::create();
}

FAKE_FACTORY KxVelvane::ILensgrab* createLensgrab()
{
    return FakeLensgrab::create();
}

FAKE_FACTORY KxVelvane::IScenemix* createScenemix()
{
    return FakeScenemix::create();
}
