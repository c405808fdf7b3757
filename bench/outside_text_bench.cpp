// What hostile texts from other programs cost the panel, printed as one JSON line:
//
//   outside_text_bench [--runs 5]
//
// - summaryMarksMs: AgentAttention.summary of one letter with 40,000 combining marks (limit 90);
//   summaryHashesMs: of 200,000 leading "#"; summaryLineMs: of a 1 MB line. Median of --runs.
// - For the workspace, in this process on the current Qt platform (offscreen by default): a model
//   whose one agent session has a 1 MB name and, as its summary, what the scanner makes of the
//   40,000 marks. hostileMs: from the model's creation to the first render of the expanded
//   workspace with that session shown; plainMs: the same with short texts. hostileRssMB /
//   plainRssMB: the growth of VmRSS over that time. Median of --runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include "BenchModel.h"
#include "core/AgentAttention.h"
#include "model/AppModel.h"
#include "monitors/AgentScanner.h"
#include "panel/workspace/WorkspaceView.h"

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double rssMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024;
        }
    }
    return -1;
}

template <typename Work> double medianMs(int runs, Work work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

class OneSession final : public orlavo::AgentSessionSource {
  public:
    explicit OneSession(orlavo::AgentSession session) : session_(std::move(session)) {}
    std::vector<orlavo::AgentSession> scan(orlavo::TimePoint) override { return {session_}; }

  private:
    orlavo::AgentSession session_;
};

struct Workspace {
    double milliseconds = 0;
    double rssGrowthMB = 0;
};

// From the model's creation to the expanded workspace painted with the session in it.
Workspace workspaceWith(const orlavo::AgentSession& session) {
    const double rssBefore = rssMegabytes();
    QElapsedTimer timer;
    timer.start();
    orlavo::AppModel::Services services = orlavo::bench::onboardedServices();
    services.agentScanner = std::make_unique<OneSession>(session);
    orlavo::AppModel model(std::move(services));
    orlavo::WorkspaceView view(model);
    model.setExpanded(true);
    while (model.agents().empty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const orlavo::Size size = model.panelSize();
    view.resize(static_cast<int>(size.width), static_cast<int>(size.height));
    view.show();
    QCoreApplication::processEvents();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image);
    Workspace figures;
    figures.milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    figures.rssGrowthMB = rssMegabytes() - rssBefore;
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);

    std::string marks = "a";
    for (int i = 0; i < 40'000; ++i) {
        marks += "\u0301";
    }
    const std::string hashes = std::string(200'000, '#') + " done";
    const std::string line(1 << 20, 'x');
    const auto limit = orlavo::AgentScanner::summaryLimit;
    const double summaryMarks = medianMs(runs, [&] { (void)orlavo::AgentAttention::summary(marks, limit); });
    const double summaryHashes =
        medianMs(runs, [&] { (void)orlavo::AgentAttention::summary(hashes, limit); });
    const double summaryLine = medianMs(runs, [&] { (void)orlavo::AgentAttention::summary(line, limit); });

    orlavo::AgentSession hostile{"claude:hostile",
                                 orlavo::AgentTool::claude,
                                 std::string(1 << 20, 'n'),
                                 "project",
                                 orlavo::AgentState::needsYou,
                                 std::chrono::system_clock::now(),
                                 orlavo::AgentAttention::summary(marks, limit)};
    orlavo::AgentSession plain = hostile;
    plain.id = "claude:plain";
    plain.name = "Checkout redesign";
    plain.summary = "Tests pass. Ready for review.";

    std::vector<double> hostileMs, hostileRss, plainMs, plainRss;
    for (int run = 0; run < runs; ++run) {
        const Workspace a = workspaceWith(hostile);
        hostileMs.push_back(a.milliseconds);
        hostileRss.push_back(a.rssGrowthMB);
        const Workspace b = workspaceWith(plain);
        plainMs.push_back(b.milliseconds);
        plainRss.push_back(b.rssGrowthMB);
    }
    std::printf("{\"summaryMarksMs\":%.3f,\"summaryHashesMs\":%.3f,\"summaryLineMs\":%.3f,"
                "\"hostileMs\":%.1f,\"plainMs\":%.1f,\"hostileRssMB\":%.1f,\"plainRssMB\":%.1f}\n",
                summaryMarks, summaryHashes, summaryLine, median(hostileMs), median(plainMs),
                median(hostileRss), median(plainRss));
    return 0;
}
