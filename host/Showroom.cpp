// The showroom: a headless contact sheet of car types. Every ".car" file that
// loads becomes one cell per paint, the car lit and seen from three-quarters
// with its front wheels steered, labelled with its display name; the sheet is
// read back and written as a PNG.
#include "host/Showroom.h"

#include "host/ThumbnailCar.h"
#include "image/Texture.h"

#include "data/CarData.h"
#include "data/CarFile.h"
#include "platform/PictureWriter.h"
#include "platform/Signals.h"
#include "platform/Surface.h"
#include "platform/TextLine.h"
#include "scene/SavedGlState.h"
#include "world/Car.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFieldOfView = 30.0;  // degrees, vertical
constexpr float kSteer = 0.12f;        // radians; the knuckles show three times this
constexpr int kShadowSize = 64;
constexpr int kCellGap = 2;            // pixels between cells
constexpr float kLabelScale = 2.0f;    // the label's largest size, in its font's own sizes
constexpr float kLabelPixels = 9.0f;   // the label font's own size: ascent to descent, in pixels

struct CarPath {
    std::string folder;  // ends in "/"
    std::string file;
};

struct SheetType {
    std::unique_ptr<CARINFO> info;
    std::string label;
};

struct Cell {
    const SheetType* type = nullptr;
    int paint = 0;
};

struct Bounds {
    float lo[3] = {1e30f, 1e30f, 1e30f};
    float hi[3] = {-1e30f, -1e30f, -1e30f};
    bool Empty() const { return lo[0] > hi[0]; }
};

// Told after the name when the type has more than one paint.
std::string PaintNumber(const Cell& cell)
{
    return cell.type->info->data->numTextures > 1 ? " (" + std::to_string(cell.paint + 1) + ")" : std::string();
}

std::string WithSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

bool EndsWithCar(const std::string& name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".car") == 0;
}

// The ".car" files of one folder, by name so the sheet is the same every run.
void ListCarFiles(const std::string& folder, std::vector<CarPath>* out)
{
    DIR* const dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (EndsWithCar(name)) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) out->push_back(CarPath{WithSlash(folder), name});
}

// The header's display name, or the file name when the header has none.
std::string DisplayName(const CarPath& path)
{
    DATAFILE file;
    if (!file.Open((path.folder + path.file).c_str())) return path.file;
    const std::string name(file.header.name, strnlen(file.header.name, sizeof(file.header.name)));
    file.Close();
    return name.empty() ? path.file : name;
}

// A soft dark ellipse: the alpha falls off toward the rim of the texture.
GLuint MakeShadowTexture()
{
    std::vector<unsigned char> pixels(kShadowSize * kShadowSize * 4, 0);
    for (int y = 0; y < kShadowSize; y++) {
        for (int x = 0; x < kShadowSize; x++) {
            const double dx = (x + 0.5) / kShadowSize * 2.0 - 1.0;
            const double dy = (y + 0.5) / kShadowSize * 2.0 - 1.0;
            const double fall = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            pixels[(y * kShadowSize + x) * 4 + 3] = static_cast<unsigned char>(std::min(1.0, fall * 1.6) * 170.0);
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kShadowSize, kShadowSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return name;
}

// Window positions of every vertex the car's draw emits, back in model units,
// inside an orthographic box large enough that nothing is clipped; each is
// handed to take(x, y). False when the buffer was too small.
template <typename Take>
bool FeedbackPoints(ONECAR* car, int width, int height, std::vector<GLfloat>* feedback, double reach, Take take)
{
    std::vector<GLfloat>& buffer = *feedback;
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    car->Draw(1.0f, 0, 0);
    const GLint used = glRenderMode(GL_RENDER);
    for (GLint i = 0; i < used;) {
        const auto token = static_cast<GLenum>(buffer[i++]);
        int count = 0;
        if (token == GL_POLYGON_TOKEN) count = static_cast<int>(buffer[i++]);
        else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) count = 2;
        else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                 token == GL_COPY_PIXEL_TOKEN) count = 1;
        else if (token == GL_PASS_THROUGH_TOKEN) ++i;
        for (int k = 0; k < count && i + 2 <= used; k++, i += 2) {
            take(static_cast<float>((buffer[i] / width * 2.0 - 1.0) * reach),
                 static_cast<float>((buffer[i + 1] / height * 2.0 - 1.0) * reach));
        }
    }
    return used >= 0;
}

// Where the posed car really is, read from its draw in two views: from the
// front for x and y, from above for z. Depth is never read back: the
// shadow's polygon offset moves it.
Bounds MeasureCar(ONECAR* car, int width, int height, std::vector<GLfloat>* feedback)
{
    constexpr double kReach = 1000.0;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kReach, kReach, -kReach, kReach, -kReach, kReach);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    Bounds bounds;
    const auto widen = [&bounds](int axis, float v) {
        bounds.lo[axis] = std::min(bounds.lo[axis], v);
        bounds.hi[axis] = std::max(bounds.hi[axis], v);
    };
    bool complete = FeedbackPoints(car, width, height, feedback, kReach, [&](float x, float y) {
        widen(0, x);
        widen(1, y);
    });
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);  // model z now runs down the window
    complete = FeedbackPoints(car, width, height, feedback, kReach, [&](float, float y) { widen(2, -y); }) && complete;
    glLoadIdentity();
    if (!complete || bounds.Empty()) {
        // Too much for the buffer, or nothing drawn: fall back on the model's box.
        const ONEMODEL& m = *car->model;
        for (int a = 0; a < 3; a++) {
            bounds.lo[a] = std::min(m.boxMin[a], m.boxMax[a]);
            bounds.hi[a] = std::max(m.boxMin[a], m.boxMax[a]);
        }
    }
    return bounds;
}

// The same bounds worked out from the geometry the car's draw sends, with no
// draw at all: the shadow's quad and each group's triangles on its joint,
// placed as ONECAR::Draw places them. m is the model the car's lists were
// compiled from. A driver may build its feedback path anew for each state it
// meets, which costs a settings window's frame far more than this.
Bounds PosedBounds(const ONECAR& car, const MS3D& m)
{
    Bounds bounds;
    const double turn = car.rotation.y / 180.0 * kPi;
    const float c = static_cast<float>(std::cos(turn));
    const float s = static_cast<float>(std::sin(turn));
    const auto take = [&](float x, float y, float z) {
        const float placed[3] = {c * x + s * z + car.position.x, y, -s * x + c * z + car.position.z};
        for (int a = 0; a < 3; a++) {
            bounds.lo[a] = std::min(bounds.lo[a], placed[a]);
            bounds.hi[a] = std::max(bounds.hi[a], placed[a]);
        }
    };
    const ONEMODEL& model = *car.model;
    for (const float x : {1.1f * model.boxMin[0], 1.1f * model.boxMax[0]})
        for (const float z : {1.1f * model.boxMin[2], 1.1f * model.boxMax[2]}) take(x, 0.025f, z);
    for (int g = 0; g < m.numGroups && g < model.numGroups; g++) {
        const int j = model.groupBone[g];
        if (j < 0 || j >= model.numJoints) continue;  // not drawn
        const float* const a = model.joints[j].absolute.m;  // column-major, as glMultMatrixf takes it
        const MS3D_GROUP& group = m.groups[g];
        for (int i = 0; i < group.numTriangles; i++) {
            const MS3D_TRIANGLE& t = m.triangles[group.triangleIndices[i]];
            for (int k = 0; k < 3; k++) {
                const VECTOR3D& p = m.vertices[t.vertexIndices[k]].position;
                take(a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12], a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
                     a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14]);
            }
        }
    }
    return bounds;
}

void SetUpLight()
{
    const GLfloat position[4] = {0.5f, 1.0f, 0.7f, 0.0f};  // directional, from above front right
    const GLfloat ambient[4] = {0.38f, 0.38f, 0.40f, 1.0f};
    const GLfloat diffuse[4] = {0.85f, 0.85f, 0.80f, 1.0f};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glPopMatrix();
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_NORMALIZE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// One car in its cell: a ground tile, then the car with its shadow, lit.
void DrawCell(ONECAR* car, const Bounds& bounds, int x, int y, int w, int h, GLuint shadow)
{
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.80f, 0.83f, 0.86f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    float centre[3] = {0.0f, 0.0f, 0.0f};
    double radius = 0.0;
    for (int a = 0; a < 3; a++) {
        centre[a] = 0.5f * (bounds.lo[a] + bounds.hi[a]);
        const double half = 0.5 * (bounds.hi[a] - bounds.lo[a]);
        radius += half * half;
    }
    radius = std::max(std::sqrt(radius), 0.01);
    const double aspect = static_cast<double>(w) / std::max(h, 1);
    const double halfY = kFieldOfView * 0.5 / 180.0 * kPi;
    const double halfX = std::atan(std::tan(halfY) * aspect);
    const double distance = radius / std::sin(std::min(halfX, halfY)) * 1.02;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfView, aspect, distance * 0.05, distance * 4.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Three-quarter view: ahead of the nose (+z), to its right and above.
    const double dir[3] = {0.62, 0.42, 0.66};
    const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    gluLookAt(centre[0] + dir[0] / len * distance, centre[1] + dir[1] / len * distance,
              centre[2] + dir[2] / len * distance, centre[0], centre[1], centre[2], 0.0, 1.0, 0.0);
    SetUpLight();

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    const float ground = static_cast<float>(radius * 3.0);
    glColor4f(0.62f, 0.64f, 0.60f, 1.0f);
    glNormal3f(0.0f, 1.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex3f(centre[0] - ground, 0.0f, centre[2] + ground);
    glVertex3f(centre[0] + ground, 0.0f, centre[2] + ground);
    glVertex3f(centre[0] + ground, 0.0f, centre[2] - ground);
    glVertex3f(centre[0] - ground, 0.0f, centre[2] - ground);
    glEnd();

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    car->Draw(1.0f, shadow, 0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
}

// Width at the label font's own size.
int LabelWidth(const std::string& text)
{
    TextBitmap line;
    return RasterTextLine(text, kLabelPixels, &line) ? line.width : 0;
}

// One size for every label of the sheet: as large as the longest label allows,
// up to twice the font's own size.
float LabelScale(const std::vector<std::string>& labels, int room)
{
    float scale = kLabelScale;
    for (const std::string& label : labels) {
        scale = std::min(scale, static_cast<float>(room) / std::max(LabelWidth(label), 1));
    }
    return std::max(scale, 1.0f);
}

// A name too long for its cell even at the font's own size loses characters
// from its end (whole characters, in any script); the paint number after it
// stays. The line is drawn with the system's fonts into a texture of its own.
void DrawLabel(const std::string& name, const std::string& suffix, int x, int yTop, int room, float scale,
               int sheetWidth, int sheetHeight)
{
    const float pixels = kLabelPixels * scale;
    TextBitmap line;
    for (size_t keep = name.size();; keep--) {
        // cut only between characters, never inside one
        while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) keep--;
        if (!RasterTextLine(name.substr(0, keep) + suffix, pixels, &line)) return;  // no font: no label
        if (keep == 0 || line.width <= room) break;
    }
    if (line.width == 0) return;

    glViewport(0, 0, sheetWidth, sheetHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, sheetWidth, sheetHeight, 0.0, -1.0, 1.0);  // y down, as the line's rows
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, line.width, line.height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, line.alpha.data());
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4ub(20, 20, 28, 255);
    const float x0 = static_cast<float>(x), y0 = static_cast<float>(yTop);
    const float x1 = x0 + static_cast<float>(line.width), y1 = y0 + static_cast<float>(line.height);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x0, y0);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(x0, y1);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x1, y1);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x1, y0);
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// The buffer's lower-left width x height pixels as RGB rows, top row first.
void ReadTopFirst(int width, int height, std::vector<unsigned char>* out)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    out->resize(pixels.size());
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; y++) {
        std::memcpy(&(*out)[y * stride], &pixels[(height - 1 - y) * stride], stride);
    }
}

// The car posed for its picture: a copy of its type's model in one paint, the
// front wheels steered.
bool PoseCar(CARDATA* data, int paint, ONECAR* car)
{
    if (!car->CopyFrom(data->model)) return false;
    car->carData = data;
    car->model->texID = data->textures[paint].texID;
    car->state = 0;
    car->steerAngle = kSteer;
    car->Animate(0.0f);  // poses the knuckles; no time passes, nothing moves
    return true;
}

bool RenderSheet(const std::vector<CarPath>& files, const std::string& outPng, int width, int height,
                 std::string* error)
{
    if (width < 16 || height < 16 || width > 16384 || height > 16384) {
        *error = "showroom size must be between 16x16 and 16384x16384";
        return false;
    }
    if (files.empty()) {
        *error = "no car data files (.car) found";
        return false;
    }
    HostSurface surface = CreateEglSurface(width, height, error);
    if (!surface.valid()) return false;
    if (!surface.MakeCurrent()) {
        surface.Destroy();
        *error = "cannot make the headless OpenGL context current";
        return false;
    }

    bool written = false;
    {
        std::vector<SheetType> types;
        std::vector<Cell> cells;
        std::string refused;
        for (const CarPath& path : files) {
            if (path.folder.size() + path.file.size() + 1 > sizeof(CARINFO::folder)) continue;
            SheetType type{std::make_unique<CARINFO>(), DisplayName(path)};
            std::memcpy(type.info->folder, path.folder.c_str(), path.folder.size() + 1);
            std::memcpy(type.info->fileName, path.file.c_str(), path.file.size() + 1);
            if (type.info->LoadData(type.info->folder, 1.0f)) {
                types.push_back(std::move(type));
            } else {
                // the loader's check says why, with the file's path
                refused += (refused.empty() ? "" : "; ") + (type.info->refusal.empty() ? path.file : type.info->refusal);
            }
        }
        for (const SheetType& type : types) {
            for (int p = 0; p < type.info->data->numTextures; p++) cells.push_back(Cell{&type, p});
        }

        if (QuitRequested()) {
            // a car type whose check a quit cut short is missing: a sheet
            // without it would replace the file with half the cars
            *error = "stopped by a quit signal before the sheet was drawn; " + outPng + " is left as it was";
        } else if (cells.empty()) {
            *error = "no car type could be loaded from: " + refused;
        } else {
            const int n = static_cast<int>(cells.size());
            int columns = static_cast<int>(std::ceil(std::sqrt(n * static_cast<double>(width) / height)));
            columns = std::clamp(columns, 1, n);
            const int rows = (n + columns - 1) / columns;
            const int cellW = width / columns;
            const int cellH = height / rows;

            std::vector<std::string> labels;
            for (const Cell& cell : cells) labels.push_back(cell.type->label + PaintNumber(cell));
            const float labelScale = LabelScale(labels, cellW - kCellGap - 12);

            const GLuint shadow = MakeShadowTexture();
            std::vector<GLfloat> feedback(1 << 22, 0.0f);
            glClearColor(0.3f, 0.3f, 0.32f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            for (int i = 0; i < n; i++) {
                ONECAR car;
                if (!PoseCar(cells[i].type->info->data.get(), cells[i].paint, &car)) continue;
                const Bounds bounds = MeasureCar(&car, width, height, &feedback);
                const int column = i % columns;
                const int row = i / columns;
                // Cells are parted by a 2-pixel gap; the last column and row take
                // what the division leaves. OpenGL counts rows from the bottom.
                const int left = column * cellW;
                const int top = row * cellH;
                const int right = column == columns - 1 ? width : std::max(left + cellW - kCellGap, left + 1);
                const int bottom = row == rows - 1 ? height : std::max(top + cellH - kCellGap, top + 1);
                DrawCell(&car, bounds, left, height - bottom, right - left, bottom - top, shadow);
                DrawLabel(cells[i].type->label, PaintNumber(cells[i]), left + 6, top + 6, right - left - 12, labelScale,
                          width, height);
            }
            glDeleteTextures(1, &shadow);
            glFinish();

            std::vector<unsigned char> topFirst;
            ReadTopFirst(width, height, &topFirst);
            if (QuitRequested()) *error = "stopped by a quit signal before the sheet was written; " + outPng + " is left as it was";
            else written = WritePictureFile(outPng, topFirst.data(), width, height, width * 3, error);
        }
        // The car types release their textures and lists here, while the context is current.
    }
    surface.Destroy();
    return written;
}

}  // namespace

bool RenderShowroom(const std::vector<std::string>& carFolders, const std::string& outPng, int width, int height,
                    std::string* error)
{
    std::vector<CarPath> files;
    for (const std::string& folder : carFolders) ListCarFiles(folder, &files);
    return RenderSheet(files, outPng, width, height, error);
}

namespace {

void DrawPosedThumbnail(ONECAR* car, const Bounds& bounds, int width, int height, std::vector<unsigned char>* rgb)
{
    const GLuint shadow = MakeShadowTexture();
    DrawCell(car, bounds, 0, 0, width, height, shadow);
    glDeleteTextures(1, &shadow);
    ReadTopFirst(width, height, rgb);
}

}  // namespace

bool DrawCarThumbnail(const std::string& carFile, int width, int height, std::vector<unsigned char>* rgb,
                      int* paints, std::string* error)
{
    ThumbnailCar car;
    if (!ReadThumbnailCar(carFile, &car, error)) return false;
    *paints = car.paints;
    if (DrawThumbnailCar(&car, width, height, rgb, error)) return true;
    *error = carFile + ": " + *error;
    return false;
}

bool DrawThumbnailCar(ThumbnailCar* read, int width, int height, std::vector<unsigned char>* rgb,
                      std::string* error)
{
    const SavedGlState saved;  // declared first, it goes after the car and its type
    CARDATA data;
    data.flags = read->header.flags;
    data.numTextures = 1;
    data.textures = new Texture[1];
    Texture& paint = data.textures[0];
    std::swap(paint.imageData, read->paint.imageData);
    paint.bpp = read->paint.bpp;
    paint.width = read->paint.width;
    paint.height = read->paint.height;
    paint.type = read->paint.type;
    if (paint.imageData != nullptr) {
        if (read->paintIsTga) BuildTexture(&paint, read->alphaMode);
        else BuildTextureNoTran(&paint);
    }
    data.model = new ONEMODEL;
    data.model->Load(read->model.get());
    ONECAR car;
    if (data.model->numJoints != read->model->numJoints || !PoseCar(&data, 0, &car)) {
        *error = "the car type does not load";
        return false;
    }
    DrawPosedThumbnail(&car, PosedBounds(car, *read->model), width, height, rgb);
    return true;  // the car, its model and its paint release their lists and textures here
}

bool RenderCarPreview(const std::string& carFile, const std::string& outPng, int width, int height,
                      std::string* error)
{
    const size_t slash = carFile.find_last_of('/');
    const CarPath path = slash == std::string::npos
                             ? CarPath{"./", carFile}
                             : CarPath{carFile.substr(0, slash + 1), carFile.substr(slash + 1)};
    if (path.file.empty()) {
        *error = "no car data file named";
        return false;
    }
    return RenderSheet({path}, outPng, width, height, error);
}
