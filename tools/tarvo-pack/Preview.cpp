// Preview rendering: a headless EGL surface, the camera for a model seen from
// outside or from within, and the colour buffer written out as a PNG.
#include "tools/tarvo-pack/Preview.h"

#include "host/Showroom.h"

#include "data/MilkshapeModel.h"
#include "maths/Misc.h"
#include "platform/PictureCodec.h"
#include "platform/Surface.h"
#include "tools/tarvo-pack/Inspect.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kFieldOfView = 40.0;  // degrees, vertical

// The picture, top row first, as the PNG writer takes it.
bool SaveColourBuffer(const std::string& png, PreviewSize size, std::string* error)
{
    // Four bytes for each RGBA pixel, so a width of 640 makes rows of 2560 bytes.
    const size_t stride = static_cast<size_t>(size.width) * 4;
    std::vector<unsigned char> bottomUp(stride * size.height);
    // Rows are packed without padding, as stride assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<unsigned char> topDown(bottomUp.size());
    // OpenGL counts rows from the bottom and the PNG from the top: at height 480, row 0 of the PNG
    // is row 479 of the buffer.
    for (int y = 0; y < size.height; y++) {
        std::copy_n(bottomUp.data() + stride * (size.height - 1 - y), stride, topDown.data() + stride * y);
    }
    return WritePngFile(png, topDown.data(), size.width, size.height, static_cast<int>(stride), 32, error);
}

}  // namespace

// Goes over the stored vertex positions. A model without vertices returns the box just as it was
// constructed.
ModelBox BoxOfModel(const MS3D& model)
{
    ModelBox box;
    for (int i = 0; i < model.numVertices; i++) {
        const VECTOR3D p = model.vertices[i].position;
        // The first vertex seeds both corners; starting from zero would pull the origin into every
        // box and upset the test in BoxHoldsEye.
        if (i == 0) {
            box.min = p;
            box.max = p;
            continue;
        }
        box.min.x = std::min(box.min.x, p.x);
        box.min.y = std::min(box.min.y, p.y);
        box.min.z = std::min(box.min.z, p.z);
        box.max.x = std::max(box.max.x, p.x);
        box.max.y = std::max(box.max.y, p.y);
        box.max.z = std::max(box.max.z, p.z);
    }
    return box;
}

// All six comparisons are strict, so an origin lying on a face counts as outside: a model standing
// on the ground with min.y at 0 is viewed from outside.
bool BoxHoldsEye(const ModelBox& box)
{
    return box.min.x < 0.0f && box.max.x > 0.0f && box.min.y < 0.0f && box.max.y > 0.0f && box.min.z < 0.0f && box.max.z > 0.0f;
}

// Must run before the model is drawn, as it clears the buffers. It leaves the matrices and
// lighting to LookFromOutside or LookFromInside. With GL_MODULATE the white colour leaves an unlit
// texture as it is.
void BeginPreviewFrame(PreviewSize size)
{
    glViewport(0, 0, size.width, size.height);
    glClearColor(0.55f, 0.7f, 0.85f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void LookFromOutside(const ModelBox& box, PreviewSize size)
{
    const VECTOR3D centre = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
    const VECTOR3D extent = SubtractVectors(box.max, box.min);
    // Half the diagonal, the radius of a sphere round the box. The floor keeps it above zero for a
    // box shrunk to a point.
    const double radius = std::max(VectorLength(extent) * 0.5, 1e-3);
    const double aspect = static_cast<double>(size.width) / size.height;
    // Points from the centre of the box towards the eye; right and up complete the eye's axes, and
    // the corners are measured along them below.
    const VECTOR3D direction = NormalizeVector(MakePoint(0.8f, 0.55f, 1.0f));  // models face +z: front, right, above
    const VECTOR3D right = NormalizeVector(VectorCrossProduct(MakePoint(0.0f, 1.0f, 0.0f), direction));
    const VECTOR3D up = VectorCrossProduct(direction, right);

    // Near enough that the box fills the frame: each corner, in the eye's
    // axes, must lie inside both half-angles of the view.
    const double tanY = std::tan(kFieldOfView * 0.5 * M_PI / 180.0);
    const double tanX = tanY * aspect;
    double distance = 0.0;
    for (int corner = 0; corner < 8; corner++) {
        // The three bits of corner choose the largest or smallest x, y and z: corner 5 is max x,
        // min y, max z.
        const VECTOR3D p = SubtractVectors(MakePoint(corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                                                     corner & 4 ? box.max.z : box.min.z),
                                           centre);
        const double towards = VectorDotProduct(p, direction);
        // A corner that lies towards the eye is only distance - towards away from it, and it fits
        // while its sideways offset is at most that depth times tanX. Solved for distance this
        // gives the sum here. Upwards, with tanY about 0.364, a corner 1 towards the eye and 0.728
        // up needs 1 + 2 = 3.
        distance = std::max(distance, towards + std::fabs(VectorDotProduct(p, right)) / tanX);
        distance = std::max(distance, towards + std::fabs(VectorDotProduct(p, up)) / tanY);
    }
    // Leaves a margin of 8 percent round the box; the floor keeps the eye off the centre when the
    // box has no size.
    distance = std::max(distance * 1.08, 1e-3);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The clip planes hug the sphere round the box to spend depth precision on the model: radius 1
    // at distance 3 gives 1.9 and 4.1. For a long or flat box the eye may come inside that sphere,
    // so the near plane never drops below a hundredth of the distance, as gluPerspective needs it
    // positive.
    const double nearest = std::max(distance - radius * 1.1, distance * 0.01);
    gluPerspective(kFieldOfView, aspect, nearest, distance + radius * 1.1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(centre.x + direction.x * distance, centre.y + direction.y * distance, centre.z + direction.z * distance, centre.x,
              centre.y, centre.z, 0.0, 1.0, 0.0);

    // A directional light from over the viewer's left shoulder, set in eye space.
    glPushMatrix();
    glLoadIdentity();
    // The fourth component of 0 makes this a direction and not a place.
    const GLfloat lightDirection[] = {-0.4f, 0.7f, 0.6f, 0.0f};
    const GLfloat white[] = {0.9f, 0.9f, 0.9f, 1.0f};
    const GLfloat ambient[] = {0.35f, 0.35f, 0.35f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightDirection);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glPopMatrix();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    // Normals are brought back to unit length after the modelview matrix, so a scale in it does
    // not alter the brightness.
    glEnable(GL_NORMALIZE);
}

void LookFromInside(const ModelBox& box, PreviewSize size)
{
    const VECTOR3D extent = SubtractVectors(box.max, box.min);
    // When the box holds the origin, no corner is farther off than the full diagonal, so a far
    // plane at twice that cuts nothing away. A diagonal of 1000 gives planes at 0.1 and 2000.
    const double reach = std::max(VectorLength(extent), 1e-3);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, static_cast<double>(size.width) / size.height, reach * 1e-4, reach * 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 0.0, 0.0, 0.0, -1.0, 0.0, 1.0, 0.0);
    glDisable(GL_LIGHTING);
}

bool RenderPreview(const std::string& file, const std::string& png, PreviewSize size, std::string* error)
{
    const ArchiveKind kind = DetectKind(file);
    if (kind == ArchiveKind::Unknown) {
        *error = file + ": neither a resource archive nor a car data file";
        return false;
    }
    // A car is shown as Tarvo loads and poses it, in every paint.
    if (kind == ArchiveKind::Car) return RenderCarPreview(file, png, size.width, size.height, error);
    HostSurface surface = CreateEglSurface(size.width, size.height, error);
    if (!surface.valid() || !surface.MakeCurrent()) {
        // A reason already given while creating the surface is kept; the general one only fills an
        // empty string.
        if (error->empty()) *error = "no headless OpenGL context";
        surface.Destroy();
        return false;
    }
    const bool drawn = DrawArchivePreview(file, size, error);
    glFinish();
    // The pixels must be read while the context is current, hence before Destroy. When drawing
    // failed, nothing is written and the reason from drawing stands.
    const bool saved = drawn && SaveColourBuffer(png, size, error);
    surface.Destroy();
    return saved;
}
