#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// The screenshot tool renders a list of named scenes, each in light and dark.
// A scene makes its widget (with its models as children, so that deleting
// the widget frees everything) at the size it is shown at.
namespace harklog::screenshots {

struct Scene {
    QString name; // file name stem: "<name>-light.png", "<name>-dark.png"
    QSize size;
    std::function<QWidget *()> make;
    int settleMs = 50; // time for lazy layouts and timers before the picture
};

class SceneList {
public:
    void add(Scene scene) { m_scenes.push_back(std::move(scene)); }
    const std::vector<Scene> &scenes() const { return m_scenes; }

private:
    std::vector<Scene> m_scenes;
};

// One function per area adds its scenes; main() calls each.
void addComponentScenes(SceneList &list);
void addDetailScenes(SceneList &list);
void addAppScenes(SceneList &list);
void addSettingsScenes(SceneList &list);
void addCaptureScenes(SceneList &list);

} // namespace harklog::screenshots
