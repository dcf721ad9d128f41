// The open car types: dune buggy, open-wheel racer and vintage roadster,
// bodies without a cabin and wheels standing clear of them. Model units: y up,
// nose toward +z, wheels on y = 0.
#include "tools/cargen/CarKit.h"

// Models three cars in code, each function filling its own CarDesign and returning it. Driving
// parameters and wheel placement come first, then a BodySpec whose curves run from tail to nose.
// AddBody builds the hull and returns the layout, which is adjusted only afterwards. Detail parts
// follow, with one side modelled and mirrored where that saves work, then the wheels and the list
// of paints. The mesh's current joint decides what each added triangle belongs to, so it is set
// before the parts are.
CarDesign Buggy()
{
    CarDesign d;
    d.fileName = "buggy.car";
    d.params.name = "Dune Buggy";
    d.params.scale = 115;
    d.params.mass = 800;
    d.params.maxThrottle = 48;
    d.params.steerSpeed = 16;
    d.params.maxSteer = 150;
    // The last two values are the front and rear radii, repeated in the AddWheels call below;
    // change them together.
    d.wheels = WheelPlacement{1.15f, -1.1f, 0.9f, 0.92f, 0.42f, 0.46f};
    BodySpec body;
    body.zTail = -1.5f;
    body.zNose = 1.7f;
    // Curve points must rise in z. The first and last ones sit exactly on zTail and zNose, so move
    // them along with the body's ends.
    body.halfWidth = Curve({{-1.5f, 0.5f}, {-1.2f, 0.6f}, {0.8f, 0.62f}, {1.4f, 0.5f}, {1.7f, 0.36f}});
    // The dip to 0.72 at z = 0 lies between a falling and a rising segment, so its slope is zero
    // and it is the lowest point of that stretch.
    body.top = Curve({{-1.5f, 0.86f}, {-1.0f, 0.82f}, {0.0f, 0.72f}, {0.8f, 0.8f}, {1.4f, 0.76f}, {1.7f, 0.64f}});
    body.bottom = Curve({{-1.5f, 0.5f}, {-1.0f, 0.38f}, {1.2f, 0.38f}, {1.7f, 0.56f}});
    body.nTop = 2.5f;
    body.nBottom = 4.0f;
    body.tumble = 0.1f;
    body.stations = 24;
    d.mesh.joint = kBody;
    d.layout = AddBody(d.mesh, body);
    // Must come after AddBody, whose result replaces the whole layout.
    d.layout.roundLights = true;
    // Seats and the engine behind them.
    AddBox(d.mesh, V(-0.46f, 0.62f, -0.6f), V(-0.06f, 0.84f, -0.15f), Region::Interior);
    AddBox(d.mesh, V(0.06f, 0.62f, -0.6f), V(0.46f, 0.84f, -0.15f), Region::Interior);
    AddBox(d.mesh, V(-0.46f, 0.8f, -0.68f), V(-0.06f, 1.22f, -0.56f), Region::Interior);
    AddBox(d.mesh, V(0.06f, 0.8f, -0.68f), V(0.46f, 1.22f, -0.56f), Region::Interior);
    AddBox(d.mesh, V(-0.34f, 0.8f, -1.45f), V(0.34f, 1.04f, -0.95f), Region::Trim, Region::Chrome);
    // Roll cage and bumpers, in the accent colour.
    const Rect& bar = Region::Accent;
    // Marks where the one-sided bars begin. The seats before it are already placed on both sides
    // and must stay out of the mirrored range.
    const size_t first = d.mesh.size();
    AddTube(d.mesh, V(0.56f, 0.76f, -0.72f), V(0.46f, 1.56f, -0.62f), 0.04f, 6, bar, false);
    AddTube(d.mesh, V(0.58f, 0.78f, 0.6f), V(0.44f, 1.48f, 0.08f), 0.04f, 6, bar, false);
    // Shares its end points with the two uprights above, so moving a corner of the cage means
    // editing each tube that meets there.
    AddTube(d.mesh, V(0.44f, 1.48f, 0.08f), V(0.46f, 1.56f, -0.62f), 0.04f, 6, bar, false);
    AddTube(d.mesh, V(0.46f, 1.56f, -0.62f), V(0.46f, 0.88f, -1.42f), 0.035f, 6, bar, false);
    // The side rail fits between the tyres: the front one reaches back to 1.15 - 0.42 = 0.73 and
    // the rear one forward to -1.1 + 0.46 = -0.64. The next two tubes tie its ends to the body.
    AddTube(d.mesh, V(0.78f, 0.5f, 0.62f), V(0.78f, 0.5f, -0.6f), 0.045f, 6, bar, true);
    AddTube(d.mesh, V(0.52f, 0.62f, 0.7f), V(0.78f, 0.5f, 0.62f), 0.035f, 6, bar, false);
    AddTube(d.mesh, V(0.52f, 0.62f, -0.62f), V(0.78f, 0.5f, -0.6f), 0.035f, 6, bar, false);
    d.mesh.MirrorX(first, kMirrorJoints);
    // Tubes that cross the middle are added after the mirroring, or they would be doubled. This
    // one and the next join the hoop corners at x = 0.46 and x = 0.44 to their mirror images.
    AddTube(d.mesh, V(-0.46f, 1.56f, -0.62f), V(0.46f, 1.56f, -0.62f), 0.04f, 6, bar, false);
    AddTube(d.mesh, V(-0.44f, 1.48f, 0.08f), V(0.44f, 1.48f, 0.08f), 0.04f, 6, bar, false);
    AddTube(d.mesh, V(-0.98f, 0.56f, 1.76f), V(0.98f, 0.56f, 1.76f), 0.05f, 6, bar, true);
    AddTube(d.mesh, V(-0.98f, 0.62f, -1.58f), V(0.98f, 0.62f, -1.58f), 0.05f, 6, bar, true);
    // These struts bridge the gap from inside the nose, which ends at z = 1.7, to the front bumper
    // at 1.76.
    AddTube(d.mesh, V(0.3f, 0.62f, 1.62f), V(0.3f, 0.56f, 1.76f), 0.035f, 6, bar, false);
    AddTube(d.mesh, V(-0.3f, 0.62f, 1.62f), V(-0.3f, 0.56f, 1.76f), 0.035f, 6, bar, false);
    // Light bar on the front hoop.
    AddBox(d.mesh, V(-0.4f, 1.5f, 0.02f), V(0.4f, 1.58f, 0.12f), Region::Trim);
    for (int i = 0; i < 4; ++i) {
        // Gives x = -0.3, -0.1, 0.1 and 0.3, evenly spread about the middle of the bar.
        const float x = -0.3f + 0.2f * static_cast<float>(i);
        AddLamp(d.mesh, V(x, 1.62f, 0.04f), V(x, 1.62f, 0.14f), 0.055f, 8, Region::Trim, Region::HeadLight);
    }
    AddWheels(d.mesh, d.wheels, Wheel(0.42f, 0.17f, 0.22f), Wheel(0.46f, 0.2f, 0.24f));
    d.paints = {MakePaint("tangerine", 0xf07818, 0xf07818, 0x202020, Livery::Plain),
                MakePaint("lagoon", 0x28b0c0, 0x28b0c0, 0xf0f0f0, Livery::CentreStripes),
                MakePaint("sand", 0xd2b47a, 0xd2b47a, 0x3a4a2a, Livery::SideStripe),
                MakePaint("acid", 0xb8e020, 0xb8e020, 0x181818, Livery::RaceNumber)};
    // Goes by position in the list above: entry 3 is the one with the race number livery, so
    // reordering the paints means changing this index.
    d.paints[3].number = 4;
    for (Paint& p : d.paints) p.rim = Col(0x303234);
    return d;
}

// Follows the same steps as the buggy, but hangs some parts on the chassis joint, so the order of
// joint changes matters here.
CarDesign Racer()
{
    CarDesign d;
    d.fileName = "racer.car";
    d.params.name = "Open-Wheel Racer";
    d.params.scale = 95;
    d.params.mass = 650;
    d.params.maxThrottle = 65;
    d.params.steerSpeed = 18;
    d.params.maxSteer = 102;
    d.params.flags = 4;  // stiff as a board: the body never tilts
    d.wheels = WheelPlacement{1.45f, -1.35f, 0.78f, 0.78f, 0.34f, 0.36f};
    BodySpec body;
    body.zTail = -2.2f;
    body.zNose = 2.35f;
    body.halfWidth = Curve({{-2.2f, 0.22f}, {-1.6f, 0.3f}, {-0.9f, 0.56f}, {-0.15f, 0.58f}, {0.3f, 0.32f}, {0.9f, 0.22f}, {1.8f, 0.15f}, {2.35f, 0.1f}});
    // Rises to 0.95 behind the driver and falls steeply to 0.64 at z = 0, which leaves the low
    // stretch where the cockpit goes.
    body.top = Curve({{-2.2f, 0.5f}, {-1.4f, 0.62f}, {-0.7f, 0.92f}, {-0.3f, 0.95f}, {0.0f, 0.64f}, {0.5f, 0.62f}, {1.2f, 0.52f}, {2.0f, 0.42f}, {2.35f, 0.36f}});
    // With two points both slopes equal the secant, so this is a straight line.
    body.bottom = Curve({{-2.2f, 0.2f}, {2.35f, 0.22f}});
    body.nTop = 2.4f;
    body.nBottom = 6.0f;
    body.tumble = 0.2f;
    body.stations = 34;
    d.mesh.joint = kBody;
    d.layout = AddBody(d.mesh, body);
    d.layout.numberS = 0.44f;  // on the sidepods
    d.layout.numberRadius = 0.16f;
    d.layout.bonnetNumberS = 0.8f;
    // Cockpit opening and the driver's helmet.
    AddBox(d.mesh, V(-0.2f, 0.58f, 0.06f), V(0.2f, 0.65f, 0.55f), Region::Interior);
    AddSphere(d.mesh, V(0.0f, 0.8f, 0.12f), V(0.13f, 0.14f, 0.15f), 6, 10, Region::Helmet);
    // Wings: wide at the front, high at the back.
    AddBox(d.mesh, V(-0.98f, 0.12f, 2.08f), V(0.98f, 0.17f, 2.46f), Region::Trim, Region::Accent);
    // The end plates start at 0.94, inside the wing tip at 0.98, so the parts overlap and no gap
    // shows.
    AddBox(d.mesh, V(0.94f, 0.1f, 2.06f), V(0.99f, 0.3f, 2.46f), Region::Accent);
    AddBox(d.mesh, V(-0.99f, 0.1f, 2.06f), V(-0.94f, 0.3f, 2.46f), Region::Accent);
    AddBox(d.mesh, V(-0.72f, 0.98f, -2.36f), V(0.72f, 1.05f, -2.04f), Region::Trim, Region::Accent);
    AddBox(d.mesh, V(0.68f, 0.7f, -2.38f), V(0.73f, 1.12f, -2.0f), Region::Accent);
    AddBox(d.mesh, V(-0.73f, 0.7f, -2.38f), V(-0.68f, 1.12f, -2.0f), Region::Accent);
    // The pylon ends at 0.99, slightly inside the rear wing, whose underside is at 0.98.
    AddBox(d.mesh, V(-0.04f, 0.48f, -2.22f), V(0.04f, 0.99f, -2.1f), Region::Trim);
    // Suspension arms on the chassis, which neither tilts nor spins.
    d.mesh.joint = kChassis;
    const size_t first = d.mesh.size();
    // Arms come in pairs that meet at one point level with the wheel centre: z = 1.45 in front,
    // -1.35 behind. Moving a wheel means moving these ends too.
    AddTube(d.mesh, V(0.14f, 0.36f, 1.6f), V(0.64f, 0.36f, 1.45f), 0.025f, 5, Region::Trim, false);
    AddTube(d.mesh, V(0.14f, 0.36f, 1.3f), V(0.64f, 0.36f, 1.45f), 0.025f, 5, Region::Trim, false);
    AddTube(d.mesh, V(0.3f, 0.36f, -1.2f), V(0.6f, 0.38f, -1.35f), 0.025f, 5, Region::Trim, false);
    AddTube(d.mesh, V(0.3f, 0.36f, -1.5f), V(0.6f, 0.38f, -1.35f), 0.025f, 5, Region::Trim, false);
    d.mesh.MirrorX(first, kMirrorJoints);
    // Parts added from here on would otherwise be stamped with the chassis joint.
    d.mesh.joint = kBody;
    AddWheels(d.mesh, d.wheels, Wheel(0.34f, 0.15f, 0.21f), Wheel(0.36f, 0.2f, 0.21f));
    d.paints = {MakePaint("scarlet", 0xd81818, 0xd81818, 0xf4f4f4, Livery::RaceNumber),
                MakePaint("azure", 0x1a58c8, 0x1a58c8, 0xf0d020, Livery::RaceNumber),
                MakePaint("silver arrow", 0xc4c8cc, 0xc4c8cc, 0x18a890, Livery::CentreStripes),
                MakePaint("papaya", 0xf08a1a, 0xf08a1a, 0x1a2a4a, Livery::RaceNumber)};
    // Entry 2 gets no number because its livery is stripes; the other three are race number
    // liveries.
    d.paints[0].number = 1;
    d.paints[1].number = 12;
    d.paints[3].number = 44;
    d.paints[0].rim = Col(0x8a8e96);
    d.paints[1].rim = Col(0xc8a040);
    d.paints[2].rim = Col(0x2a2c30);
    d.paints[3].rim = Col(0x8a8e96);
    return d;
}

// Besides mirroring a range, this one turns the spare wheel in place, which ties the order of the
// last mesh calls.
CarDesign Roadster()
{
    CarDesign d;
    d.fileName = "roadster.car";
    d.params.name = "Vintage Roadster";
    d.params.scale = 100;
    d.params.mass = 1000;
    d.params.maxThrottle = 28;
    d.params.steerSpeed = 8;
    d.params.maxSteer = 129;
    d.wheels = WheelPlacement{1.45f, -1.25f, 0.74f, 0.74f, 0.38f, 0.38f};
    BodySpec body;
    body.zTail = -1.95f;
    body.zNose = 2.15f;
    body.halfWidth = Curve({{-1.95f, 0.4f}, {-1.6f, 0.58f}, {-0.6f, 0.62f}, {0.4f, 0.58f}, {1.2f, 0.48f}, {2.15f, 0.44f}});
    body.top = Curve({{-1.95f, 0.72f}, {-1.6f, 0.88f}, {-1.0f, 0.9f}, {-0.5f, 0.86f}, {0.25f, 0.98f}, {1.0f, 0.99f}, {2.0f, 0.95f}, {2.15f, 0.9f}});
    body.bottom = Curve({{-1.95f, 0.56f}, {-1.6f, 0.42f}, {1.9f, 0.44f}, {2.15f, 0.5f}});
    body.nTop = 2.8f;
    body.nBottom = 4.0f;
    body.tumble = 0.15f;
    body.deckGapZ = {0.3f};
    d.mesh.joint = kBody;
    d.layout = AddBody(d.mesh, body);
    d.layout.roundLights = true;
    d.layout.headLightS = 2.0f;  // the lamps stand free on this one
    d.layout.tailLightS = 0.0f;
    // Open cockpit: seat and seat back; windscreen in a chrome frame.
    AddBox(d.mesh, V(-0.5f, 0.8f, -0.95f), V(0.5f, 0.92f, -0.3f), Region::Interior);
    AddBox(d.mesh, V(-0.5f, 0.8f, -1.05f), V(0.5f, 1.16f, -0.9f), Region::Interior);
    // The pane stands on the body, whose top curve is 0.98 at z = 0.25. The chrome tube after it
    // runs at z = 0.235, midway through the glass, and 0.01 above its upper edge.
    AddBox(d.mesh, V(-0.52f, 0.98f, 0.22f), V(0.52f, 1.32f, 0.25f), Region::Glass);
    AddTube(d.mesh, V(-0.54f, 1.33f, 0.235f), V(0.54f, 1.33f, 0.235f), 0.02f, 5, Region::Chrome, true);
    // Chrome grille over the nose, bumpers, lamps on a bar.
    AddBox(d.mesh, V(-0.3f, 0.5f, 2.1f), V(0.3f, 0.93f, 2.19f), Region::Chrome);
    AddTube(d.mesh, V(-0.66f, 0.44f, 2.25f), V(0.66f, 0.44f, 2.25f), 0.045f, 6, Region::Chrome, true);
    AddTube(d.mesh, V(-0.72f, 0.44f, -2.08f), V(0.72f, 0.44f, -2.08f), 0.045f, 6, Region::Chrome, true);
    // Ends at x = 0.46, under the head lamps; their height 0.92 less their size 0.12 gives the
    // bar's 0.8.
    AddTube(d.mesh, V(-0.46f, 0.8f, 1.9f), V(0.46f, 0.8f, 1.9f), 0.025f, 5, Region::Chrome, false);
    // Everything from here to MirrorX lies on the +x side. The grille, bumpers and lamp bar span
    // the middle and so come before it.
    const size_t first = d.mesh.size();
    AddLamp(d.mesh, V(0.46f, 0.92f, 1.8f), V(0.46f, 0.92f, 2.02f), 0.12f, 10, Region::Chrome, Region::HeadLight);
    AddLamp(d.mesh, V(0.3f, 0.66f, -1.9f), V(0.3f, 0.66f, -2.04f), 0.06f, 8, Region::Chrome, Region::TailLight);
    // Mudguards over all four wheels and running boards between them.
    const WheelPlacement& w = d.wheels;
    // The centre height equals the wheel radius because the wheels stand on y = 0. The added 0.08
    // keeps the guard clear of the tyre: 0.38 becomes 0.46.
    AddMudguard(d.mesh, V(w.frontX, w.frontRadius, w.frontZ), w.frontRadius + 0.08f, 0.32f, 0.3f, 2.75f, Region::Panel);
    AddMudguard(d.mesh, V(w.rearX, w.rearRadius, w.rearZ), w.rearRadius + 0.08f, 0.32f, 0.35f, 2.8f, Region::Panel);
    // Runs from -1.25 + 0.3 = -0.95 to 1.45 - 0.3 = 1.15, following the wheels if they are moved.
    AddBox(d.mesh, V(0.56f, 0.34f, w.rearZ + 0.3f), V(0.9f, 0.39f, w.frontZ - 0.3f), Region::Trim);
    d.mesh.MirrorX(first, kMirrorJoints);
    AddWheels(d.mesh, d.wheels, Wheel(0.38f, 0.085f, 0.24f), Wheel(0.38f, 0.085f, 0.24f));
    // The spare stands upright on the tail, part of the body.
    const size_t spare = d.mesh.size();
    AddWheel(d.mesh, V(0.0f, 0.82f, -2.0f), Wheel(0.3f, 0.07f, 0.19f));
    // Turns about the spare's own centre, x = 0 and z = -2, so it changes direction without
    // moving; keep these values equal to those in the AddWheel call.
    d.mesh.QuarterTurn(spare, 0.0f, -2.0f);
    d.paints = {MakePaint("oxblood", 0x6a1418, 0x6a1418, 0xd8c8a0, Livery::Plain),
                MakePaint("british", 0x1e4630, 0x1e4630, 0xd8c8a0, Livery::Plain),
                MakePaint("ivory", 0xe8dfc8, 0xe8dfc8, 0x5a1a1a, Livery::SideStripe),
                MakePaint("black tie", 0x141416, 0x141416, 0xb0b0b0, Livery::Plain)};
    // Taken by reference so that the changes reach the stored paints. Each rim copies its own body
    // colour, so this must follow the list.
    for (Paint& p : d.paints) {
        p.whitewall = true;
        p.rim = p.body;
    }
    return d;
}
