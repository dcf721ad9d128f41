// The closed car types: hatchback, sports coupe, saloon, pickup, delivery
// van, minibus and off-roader, each a lofted body with a cabin on top. Model
// units: y up, nose toward +z, wheels on y = 0, 4 to 5 units long.
#include "tools/cargen/CarKit.h"

// Defines each closed car type as numbers: driving parameters, body profiles along z, wheel
// places, cabin stations and paints. Every function follows one path: fill a ClosedCar, let
// BuildClosed turn it into mesh, layout and wheels, add the type's own extras, then list the
// paints. Extras come after BuildClosed because it leaves the mesh on the body joint. A cabin
// needs one band between each two neighbouring stations. The order of paints matters too, since
// BuildCarDesigns picks image format and alpha mode by index.
CarDesign Hatchback()
{
    CarDesign d;
    d.fileName = "hatchback.car";
    d.params.name = "Hatchback";
    d.params.scale = 100;
    d.params.mass = 1100;
    d.params.maxThrottle = 42;
    d.params.steerSpeed = 12;
    d.params.maxSteer = 138;
    ClosedCar c;
    c.body.zTail = -1.9f;
    c.body.zNose = 1.95f;
    // Pairs of z and value, listed from tail to nose; the first and last z match zTail and zNose
    // in all three profiles.
    c.body.halfWidth = Curve({{-1.9f, 0.74f}, {-1.75f, 0.84f}, {-1.2f, 0.86f}, {1.0f, 0.86f}, {1.6f, 0.82f}, {1.9f, 0.7f}, {1.95f, 0.62f}});
    c.body.top = Curve({{-1.9f, 0.86f}, {-1.7f, 0.92f}, {-1.2f, 0.93f}, {0.9f, 0.9f}, {1.4f, 0.82f}, {1.8f, 0.7f}, {1.95f, 0.6f}});
    c.body.bottom = Curve({{-1.9f, 0.34f}, {-1.6f, 0.24f}, {1.5f, 0.24f}, {1.95f, 0.32f}});
    c.body.doorGapZ = {0.85f, -0.65f};
    // The front gap lies 0.13 ahead of the windscreen foot at z = 0.85, so it shows on the bonnet
    // and not under the glass.
    c.body.deckGapZ = {0.98f, -1.76f};
    // Positional: front z, rear z, front x, rear x, front radius, rear radius. Here the axles are
    // 2.5 apart.
    c.wheels = WheelPlacement{1.25f, -1.25f, 0.7f, 0.7f, 0.31f, 0.31f};
    // The radius has to repeat the placement's 0.31. Wheel centres are set from the placement, so
    // a different tyre radius would float or sink into the ground.
    c.front = c.rear = Wheel(0.31f, 0.11f, 0.2f);
    // Stations run from nose to tail, each with z, height and half width. The first and last leave
    // height and width at 0, and the four bands fill the spaces between the five stations.
    c.cabin = Cabin({{0.85f, 0.0f, 0.0f}, {0.12f, 1.42f, 0.62f}, {-0.62f, 1.45f, 0.64f}, {-1.45f, 1.41f, 0.61f}, {-1.8f, 0.0f, 0.0f}},
                    {kScreen, kWindow, kWindow, kRearScreen}, 0.9f);
    // Slightly behind the windscreen foot. The value must not be 0, which means no mirrors.
    c.mirrorZ = 0.72f;
    BuildClosed(d, c);
    d.paints = {MakePaint("cherry", 0xc8202a, 0xf2f2ee, 0xf2f2ee, Livery::Plain),
                MakePaint("mint", 0x7fd3b5, 0x7fd3b5, 0x2a6f5a, Livery::SideStripe),
                MakePaint("sun", 0xf2c230, 0x202020, 0x202020, Livery::CentreStripes),
                MakePaint("navy", 0x1f3c78, 0xf2f2ee, 0xf2f2ee, Livery::CentreStripes),
                MakePaint("pearl", 0xe9e7df, 0xe9e7df, 0x9a9a9a, Livery::Plain)};
    return d;
}

// Low and wide, with larger, wider wheels at the back, and the one type here with a rear wing.
CarDesign Coupe()
{
    CarDesign d;
    d.fileName = "coupe.car";
    d.params.name = "Sports Coupe";
    d.params.scale = 100;
    d.params.mass = 1300;
    d.params.maxThrottle = 70;
    d.params.steerSpeed = 14;
    d.params.maxSteer = 111;
    d.params.flags = 8;  // stiff sports suspension: reduced tilt
    ClosedCar c;
    c.body.zTail = -2.2f;
    c.body.zNose = 2.25f;
    c.body.halfWidth = Curve({{-2.2f, 0.8f}, {-2.0f, 0.92f}, {-1.3f, 0.97f}, {0.2f, 0.92f}, {1.3f, 0.95f}, {2.0f, 0.86f}, {2.25f, 0.64f}});
    c.body.top = Curve({{-2.2f, 0.72f}, {-1.9f, 0.78f}, {-1.2f, 0.79f}, {0.6f, 0.76f}, {1.4f, 0.73f}, {2.0f, 0.62f}, {2.25f, 0.5f}});
    c.body.bottom = Curve({{-2.2f, 0.26f}, {-1.9f, 0.16f}, {1.9f, 0.16f}, {2.25f, 0.22f}});
    c.body.nTop = 2.6f;
    c.body.tumble = 0.16f;
    c.body.doorGapZ = {0.72f, -0.78f};
    c.body.deckGapZ = {0.88f, -1.95f};
    // The rear wheels stand 0.02 further out and are 0.02 larger in radius, so front and rear need
    // separate wheel specs below.
    c.wheels = WheelPlacement{1.42f, -1.36f, 0.78f, 0.8f, 0.31f, 0.33f};
    c.front = Wheel(0.31f, 0.13f, 0.22f);
    c.rear = Wheel(0.33f, 0.15f, 0.23f);
    // Tighter than the default 0.06: arch radii become 0.35 in front and 0.37 at the rear.
    c.archClearance = 0.04f;
    c.cabin = Cabin({{0.78f, 0.0f, 0.0f}, {-0.08f, 1.16f, 0.6f}, {-0.78f, 1.14f, 0.58f}, {-1.88f, 0.0f, 0.0f}},
                    {kScreen, kWindow, kRearScreen}, 0.84f);
    c.mirrorZ = 0.62f;
    BuildClosed(d, c);
    // Rear wing on two stays.
    AddBox(d.mesh, V(-0.82f, 0.92f, -2.16f), V(0.82f, 0.96f, -1.94f), Region::Trim, Region::Accent);
    // Each stay runs from 0.7, under the deck profile of 0.72 to 0.78 there, up to 0.93, which is
    // 0.01 inside the wing. The overlaps leave no visible gap at either end.
    AddBox(d.mesh, V(0.52f, 0.7f, -2.08f), V(0.58f, 0.93f, -2.0f), Region::Trim);
    AddBox(d.mesh, V(-0.58f, 0.7f, -2.08f), V(-0.52f, 0.93f, -2.0f), Region::Trim);
    d.paints = {MakePaint("rosso", 0xd01818, 0xd01818, 0x181818, Livery::RaceNumber),
                MakePaint("silver", 0xb9bdc2, 0x30343a, 0x30343a, Livery::Plain),
                MakePaint("lime", 0x98d42a, 0x98d42a, 0x141414, Livery::CentreStripes),
                MakePaint("midnight", 0x15171d, 0x15171d, 0xe0a020, Livery::SideStripe),
                MakePaint("gulf", 0x8cc8e8, 0x8cc8e8, 0xf08020, Livery::RaceNumber)};
    // MakePaint leaves the number at 0, so the two RaceNumber paints get theirs here by index.
    // Moving paints in the list means changing these indices.
    d.paints[0].number = 7;
    d.paints[4].number = 21;
    return d;
}

// The longer three-box shape: the cabin ends at z = -1.78, well before the tail at -2.35, and
// leaves a boot deck behind it.
CarDesign Saloon()
{
    CarDesign d;
    d.fileName = "saloon.car";
    d.params.name = "Saloon";
    d.params.scale = 100;
    d.params.mass = 1500;
    d.params.maxThrottle = 50;
    d.params.steerSpeed = 10;
    d.params.maxSteer = 120;
    ClosedCar c;
    c.body.zTail = -2.35f;
    c.body.zNose = 2.35f;
    c.body.halfWidth = Curve({{-2.35f, 0.76f}, {-2.2f, 0.86f}, {-1.5f, 0.89f}, {1.2f, 0.89f}, {1.9f, 0.85f}, {2.25f, 0.76f}, {2.35f, 0.68f}});
    c.body.top = Curve({{-2.35f, 0.84f}, {-2.1f, 0.9f}, {-1.5f, 0.91f}, {-1.0f, 0.89f}, {0.9f, 0.87f}, {1.6f, 0.81f}, {2.1f, 0.73f}, {2.35f, 0.63f}});
    c.body.bottom = Curve({{-2.35f, 0.32f}, {-2.05f, 0.22f}, {1.95f, 0.22f}, {2.35f, 0.3f}});
    c.body.nTop = 3.4f;
    // Three gaps outline two doors on each side, 1.5 units long in front and 0.7 behind.
    c.body.doorGapZ = {0.95f, -0.55f, -1.25f};
    c.body.deckGapZ = {1.02f, -1.85f};
    c.wheels = WheelPlacement{1.48f, -1.45f, 0.74f, 0.74f, 0.33f, 0.33f};
    c.front = c.rear = Wheel(0.33f, 0.115f, 0.21f);
    c.cabin = Cabin({{0.95f, 0.0f, 0.0f}, {0.2f, 1.42f, 0.64f}, {-0.55f, 1.45f, 0.65f}, {-1.18f, 1.42f, 0.62f}, {-1.78f, 0.0f, 0.0f}},
                    {kScreen, kWindow, kWindow, kRearScreen}, 0.88f);
    c.mirrorZ = 0.82f;
    BuildClosed(d, c);
    d.paints = {MakePaint("graphite", 0x4a4f57, 0x4a4f57, 0x9a9a9a, Livery::Plain),
                MakePaint("cream", 0xe8dcc0, 0xe8dcc0, 0x7a2a20, Livery::TwoTone),
                MakePaint("racing green", 0x1d4d32, 0x1d4d32, 0xd8c080, Livery::SideStripe),
                MakePaint("taxi", 0xf0c419, 0xf0c419, 0x181818, Livery::SideStripe),
                MakePaint("police", 0xf2f2f2, 0xf2f2f2, 0x1a3a8a, Livery::TwoTone)};
    // Indices of the taxi and police paints; the sign is painted into the roof region and adds no
    // geometry.
    d.paints[3].roofSign = RoofSign::TaxiSign;
    d.paints[4].roofSign = RoofSign::LightBar;
    return d;
}

// The body loft runs under the whole length, and the open bed is made by boxes laid over its
// lowered rear part.
CarDesign Pickup()
{
    CarDesign d;
    d.fileName = "pickup.car";
    d.params.name = "Pickup";
    d.params.scale = 105;
    d.params.mass = 1900;
    d.params.maxThrottle = 58;
    d.params.steerSpeed = 8;
    d.params.maxSteer = 114;
    ClosedCar c;
    c.body.zTail = -2.45f;
    c.body.zNose = 2.4f;
    c.body.halfWidth = Curve({{-2.45f, 0.88f}, {-2.3f, 0.9f}, {1.4f, 0.9f}, {2.1f, 0.86f}, {2.4f, 0.76f}});
    // The profile drops to 0.8 between z = -2.3 and -0.74 for the bed, then climbs to 1.04 at
    // -0.62, where the cabin's back stands.
    c.body.top = Curve({{-2.45f, 1.0f}, {-2.36f, 1.0f}, {-2.3f, 0.8f}, {-0.74f, 0.8f}, {-0.62f, 1.04f}, {0.8f, 1.03f}, {1.6f, 0.99f}, {2.2f, 0.92f}, {2.4f, 0.82f}});
    c.body.bottom = Curve({{-2.45f, 0.45f}, {-2.2f, 0.36f}, {2.1f, 0.36f}, {2.4f, 0.42f}});
    c.body.nTop = 6.0f;
    c.body.nBottom = 8.0f;
    c.body.tumble = 0.05f;
    c.body.doorGapZ = {1.22f, -0.48f};
    c.body.deckGapZ = {1.32f};
    c.wheels = WheelPlacement{1.55f, -1.55f, 0.76f, 0.76f, 0.36f, 0.36f};
    c.front = c.rear = Wheel(0.36f, 0.14f, 0.22f);
    c.archClearance = 0.05f;
    // The last two stations are just 0.06 apart in z, which makes the back of the cab nearly
    // upright.
    c.cabin = Cabin({{1.25f, 0.0f, 0.0f}, {0.55f, 1.64f, 0.72f}, {-0.56f, 1.64f, 0.72f}, {-0.62f, 0.0f, 0.0f}},
                    {kScreen, kWindow, kRearScreen}, 0.92f);
    c.mirrorZ = 1.1f;
    BuildClosed(d, c);
    // The bed: floor, side walls and tailgate.
    AddBox(d.mesh, V(-0.75f, 0.74f, -2.33f), V(0.75f, 0.82f, -0.7f), Region::Under, Region::Cargo);
    // The floor's top at 0.82 covers the lofted deck at 0.8. The walls start below it at 0.78 and
    // rise to 1.06, so the bed is 0.24 deep with no slit along its edges.
    AddBox(d.mesh, V(0.74f, 0.78f, -2.4f), V(0.9f, 1.06f, -0.66f), Region::Panel, Region::Trim);
    AddBox(d.mesh, V(-0.9f, 0.78f, -2.4f), V(-0.74f, 1.06f, -0.66f), Region::Panel, Region::Trim);
    // Closes the bed: its inner face at -2.33 meets the end of the floor, and its outer face
    // stands 0.02 behind the body's tail.
    AddBox(d.mesh, V(-0.9f, 0.62f, -2.47f), V(0.9f, 1.06f, -2.33f), Region::Panel, Region::Trim);
    // Taken after the bed is complete. An earlier mark would make MirrorX copy the walls and
    // tailgate a second time.
    const size_t lamps = d.mesh.size();
    // Starts 0.01 inside the tailgate and stands out 0.03 behind it, so the lamp face is not
    // hidden.
    AddBox(d.mesh, V(0.74f, 0.78f, -2.5f), V(0.88f, 1.0f, -2.46f), Region::TailLight);
    d.mesh.MirrorX(lamps, kMirrorJoints);
    d.paints = {MakePaint("ranch red", 0xa8281e, 0xa8281e, 0xe8e8e0, Livery::Plain),
                MakePaint("desert", 0xc8b088, 0xc8b088, 0x5a4a30, Livery::TwoTone),
                MakePaint("forest", 0x2f5a3a, 0x2f5a3a, 0xd0d0c8, Livery::SideStripe),
                MakePaint("work white", 0xeeeeea, 0xeeeeea, 0xe07a10, Livery::Courier)};
    return d;
}

// A tall box whose cabin runs almost to the tail. Glass is limited to the windscreen and the front
// side windows.
CarDesign Van()
{
    CarDesign d;
    d.fileName = "van.car";
    d.params.name = "Delivery Van";
    d.params.scale = 100;
    d.params.mass = 2100;
    d.params.maxThrottle = 50;
    d.params.steerSpeed = 8;
    d.params.maxSteer = 117;
    ClosedCar c;
    c.body.zTail = -2.4f;
    c.body.zNose = 2.4f;
    c.body.halfWidth = Curve({{-2.4f, 0.9f}, {-2.3f, 0.95f}, {1.5f, 0.95f}, {2.1f, 0.9f}, {2.4f, 0.78f}});
    c.body.top = Curve({{-2.4f, 0.98f}, {1.5f, 0.98f}, {1.9f, 0.93f}, {2.25f, 0.83f}, {2.4f, 0.72f}});
    c.body.bottom = Curve({{-2.4f, 0.34f}, {-2.2f, 0.26f}, {2.1f, 0.26f}, {2.4f, 0.32f}});
    c.body.nTop = 5.0f;
    c.body.tumble = 0.04f;
    c.body.doorGapZ = {1.7f, 0.3f, -0.45f, -2.25f};
    c.body.deckGapZ = {1.82f};
    c.wheels = WheelPlacement{1.62f, -1.5f, 0.78f, 0.78f, 0.34f, 0.34f};
    c.front = c.rear = Wheel(0.34f, 0.12f, 0.21f);
    // Side glass spans z = 1.0 to 0.25. Behind that both remaining bands are plain panels, so the
    // load space and the back have no windows.
    c.cabin = Cabin({{1.75f, 0.0f, 0.0f}, {1.0f, 2.02f, 0.84f}, {0.25f, 2.06f, 0.87f}, {-2.3f, 2.06f, 0.87f}, {-2.37f, 0.0f, 0.0f}},
                    {kScreen, kWindow, kPanel, kPanel}, 0.93f);
    // Set separately because Cabin() takes only stations, bands and base factor.
    c.cabin.crown = 0.06f;
    c.mirrorZ = 1.55f;
    BuildClosed(d, c);
    // Roof rails on low feet.
    const size_t first = d.mesh.size();
    AddTube(d.mesh, V(0.66f, 2.1f, 0.85f), V(0.66f, 2.1f, -2.2f), 0.03f, 6, Region::Trim, true);
    // Feet rise from 2.0 to the rail's axis at 2.1, and all three lie within the rail's length of
    // 0.85 to -2.2.
    for (float z : {0.7f, -0.7f, -2.05f}) AddBox(d.mesh, V(0.62f, 2.0f, z - 0.04f), V(0.7f, 2.1f, z + 0.04f), Region::Trim);
    // Copies the rail together with its feet to the other side.
    d.mesh.MirrorX(first, kMirrorJoints);
    d.paints = {MakePaint("courier", 0xf4f4f0, 0xf4f4f0, 0xd82020, Livery::Courier),
                MakePaint("post", 0xf2c018, 0xf2c018, 0x1a4aa0, Livery::Courier),
                MakePaint("plain white", 0xeeeeea, 0xeeeeea, 0x8a8a8a, Livery::Plain),
                MakePaint("camper", 0x6aa8c8, 0xf0f0e8, 0xf0f0e8, Livery::TwoTone)};
    return d;
}

// The longest and heaviest type here, glazed all round, with a cabin that starts close behind the
// nose.
CarDesign Minibus()
{
    CarDesign d;
    d.fileName = "minibus.car";
    d.params.name = "Minibus";
    d.params.scale = 108;
    d.params.mass = 2600;
    d.params.maxThrottle = 55;
    d.params.steerSpeed = 6;
    d.params.maxSteer = 105;
    ClosedCar c;
    c.body.zTail = -2.5f;
    c.body.zNose = 2.5f;
    c.body.halfWidth = Curve({{-2.5f, 0.92f}, {-2.4f, 0.96f}, {2.2f, 0.96f}, {2.45f, 0.9f}, {2.5f, 0.82f}});
    c.body.top = Curve({{-2.5f, 1.0f}, {2.2f, 1.0f}, {2.5f, 0.84f}});
    c.body.bottom = Curve({{-2.5f, 0.36f}, {-2.3f, 0.28f}, {2.3f, 0.28f}, {2.5f, 0.34f}});
    c.body.nTop = 6.0f;
    c.body.tumble = 0.03f;
    c.body.doorGapZ = {2.0f, 1.2f, -2.35f};
    c.wheels = WheelPlacement{1.75f, -1.65f, 0.8f, 0.8f, 0.36f, 0.36f};
    c.front = c.rear = Wheel(0.36f, 0.13f, 0.22f);
    // The stations along the side are about 0.85 apart, which gives a row of equal windows; the
    // screen is steep, covering 0.26 in z. Adding a station needs another kWindow in the list of
    // bands.
    c.cabin = Cabin({{2.32f, 0.0f, 0.0f}, {2.06f, 2.12f, 0.86f}, {1.2f, 2.16f, 0.88f}, {0.35f, 2.16f, 0.88f}, {-0.5f, 2.16f, 0.88f},
                     {-1.35f, 2.16f, 0.88f}, {-2.24f, 2.13f, 0.87f}, {-2.44f, 0.0f, 0.0f}},
                    {kScreen, kWindow, kWindow, kWindow, kWindow, kWindow, kRearScreen}, 0.94f);
    c.cabin.crown = 0.07f;
    c.mirrorZ = 2.2f;
    BuildClosed(d, c);
    // Roof hatches.
    AddBox(d.mesh, V(-0.32f, 2.12f, 0.55f), V(0.32f, 2.21f, 1.05f), Region::Trim, Region::Chrome);
    // Like the first hatch but 1.8 further back. Both start at 2.12, under the roof height of
    // 2.16, and stand 0.05 above it.
    AddBox(d.mesh, V(-0.32f, 2.12f, -1.25f), V(0.32f, 2.21f, -0.75f), Region::Trim, Region::Chrome);
    d.paints = {MakePaint("school", 0xf0b818, 0xf0b818, 0x181818, Livery::SideStripe),
                MakePaint("shuttle", 0x2878c8, 0xf4f4f0, 0xf4f4f0, Livery::TwoTone),
                MakePaint("holiday", 0xf0ece0, 0xf0ece0, 0xe05a28, Livery::Courier),
                MakePaint("green line", 0x2a8a4a, 0xf0f0e8, 0xf0f0e8, Livery::TwoTone)};
    return d;
}

// Sits high on the largest wheels, and carries the most added parts: flares, roof rack and spare
// wheel.
CarDesign OffRoader()
{
    CarDesign d;
    d.fileName = "offroader.car";
    d.params.name = "Off-Roader";
    d.params.scale = 100;
    d.params.mass = 2200;
    d.params.maxThrottle = 60;
    d.params.steerSpeed = 9;
    d.params.maxSteer = 123;
    ClosedCar c;
    c.body.zTail = -2.2f;
    c.body.zNose = 2.25f;
    c.body.halfWidth = Curve({{-2.2f, 0.88f}, {-2.1f, 0.92f}, {1.7f, 0.92f}, {2.1f, 0.88f}, {2.25f, 0.78f}});
    c.body.top = Curve({{-2.2f, 1.12f}, {1.2f, 1.12f}, {1.8f, 1.08f}, {2.25f, 0.98f}});
    c.body.bottom = Curve({{-2.2f, 0.52f}, {-2.0f, 0.44f}, {1.9f, 0.44f}, {2.25f, 0.52f}});
    c.body.nTop = 6.0f;
    c.body.nBottom = 8.0f;
    c.body.tumble = 0.05f;
    c.body.doorGapZ = {1.1f, -0.35f, -1.3f, -2.1f};
    c.body.deckGapZ = {1.22f};
    // A radius of 0.42 with the clearance of 0.05 below makes arches of 0.47.
    c.wheels = WheelPlacement{1.45f, -1.35f, 0.76f, 0.76f, 0.42f, 0.42f};
    c.front = c.rear = Wheel(0.42f, 0.16f, 0.24f);
    c.archClearance = 0.05f;
    c.cabin = Cabin({{1.15f, 0.0f, 0.0f}, {0.55f, 1.86f, 0.78f}, {-0.35f, 1.89f, 0.8f}, {-1.25f, 1.89f, 0.8f}, {-2.08f, 1.87f, 0.79f}, {-2.14f, 0.0f, 0.0f}},
                    {kScreen, kWindow, kWindow, kWindow, kPanel}, 0.93f);
    c.cabin.crown = 0.05f;
    c.mirrorZ = 1.0f;
    BuildClosed(d, c);
    // Filled by BuildClosed; read before that call it would hold the default placement.
    const WheelPlacement& w = d.wheels;
    // Black wheel-arch flares, a roof rack and a spare on the tailgate.
    const size_t first = d.mesh.size();
    // The radius comes from the wheel, 0.42 + 0.06 = 0.48, just outside the arch edge of 0.47, so
    // the flare follows if the wheel size changes.
    AddMudguard(d.mesh, V(0.9f, w.frontRadius, w.frontZ), w.frontRadius + 0.06f, 0.14f, 0.1f, 3.04f, Region::Trim);
    AddMudguard(d.mesh, V(0.9f, w.rearRadius, w.rearZ), w.rearRadius + 0.06f, 0.14f, 0.1f, 3.04f, Region::Trim);
    AddTube(d.mesh, V(0.66f, 1.98f, 0.35f), V(0.66f, 1.98f, -1.9f), 0.028f, 6, Region::Trim, true);
    for (float z : {0.2f, -0.8f, -1.75f}) AddBox(d.mesh, V(0.62f, 1.86f, z - 0.04f), V(0.7f, 1.98f, z + 0.04f), Region::Trim);
    // Covers everything since first: both flares, the rail and its feet.
    d.mesh.MirrorX(first, kMirrorJoints);
    // Crossbars reach from one rail to the other, so they are added after the mirroring, which
    // would otherwise lay a second set over them.
    for (float z : {0.25f, -0.45f, -1.15f, -1.85f}) AddTube(d.mesh, V(-0.66f, 1.99f, z), V(0.66f, 1.99f, z), 0.022f, 5, Region::Trim, false);
    const size_t spare = d.mesh.size();
    // Built on the centre line while the joint is still kBody, so the spare stays with the body
    // and does not roll. It is smaller than the road wheels, 0.36 against 0.42.
    AddWheel(d.mesh, V(0.0f, 1.0f, -2.34f), Wheel(0.36f, 0.11f, 0.21f));
    // Turns just the spare about the vertical line through its own centre, so that its face looks
    // backwards. At a half width of 0.11 it then reaches from z = -2.45 to -2.23, just clear of
    // the tail at -2.2.
    d.mesh.QuarterTurn(spare, 0.0f, -2.34f);
    d.paints = {MakePaint("expedition", 0xd8c8a0, 0xd8c8a0, 0x4a3a22, Livery::Plain),
                MakePaint("jungle", 0x4a5a32, 0x4a5a32, 0xd0c8a0, Livery::SideStripe),
                MakePaint("glacier", 0xf0f2f2, 0x2a4a7a, 0x2a4a7a, Livery::SideStripe),
                MakePaint("lava", 0xd0501a, 0x1a1a1a, 0x1a1a1a, Livery::TwoTone)};
    // Runs after the list is filled and replaces the default rim colour in every paint.
    for (Paint& p : d.paints) p.rim = Col(0x9a9ea4);
    return d;
}
