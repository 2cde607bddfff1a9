#pragma once
// The chart commands of the main window's tool bars. A chart area that can
// carry them out implements this next to IChartPanel; without it the chart
// actions do nothing.

class IChartTools {
public:
    virtual ~IChartTools() = default;
    // Commands on the active chart run only while there is one.
    virtual bool HasActiveChart() const = 0;
    virtual void SetShowCursor(bool value) = 0;
    virtual void EditIndicatorList() = 0;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    virtual void BeginDrawTool(int toolCode) = 0;
    virtual void SetKStyle(int style) = 0;
    // On the chart area itself.
    virtual void ConfigureIndicators() = 0;
    virtual void SetActivePeriod(int period) = 0;
};
