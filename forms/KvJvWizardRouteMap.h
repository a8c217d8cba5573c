#pragma once
#include <QPointer>
#include <QWidget>

class TKvJvWizard;

// The route map: one node per page, the active one marked; a click on an enabled node whose
// page allows jumping moves the wizard there.
class TKvJvWizardRouteMapNodes : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Indent READ Indent WRITE SetIndent)

public:
    explicit TKvJvWizardRouteMapNodes(TKvJvWizard *wizard);
    ~TKvJvWizardRouteMapNodes() override;

    TKvJvWizard *Wizard() const { return m_wizard; }
    int Indent() const { return m_indent; }
    void SetIndent(int indent);
    // Node rectangle of a page, in the map's coordinates.
    QRect NodeRect(int pageIndex) const;
    int NodeAt(const QPoint &pos) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    friend class TKvJvWizard;
    QPointer<TKvJvWizard> m_wizard;
    int m_indent = 4;
};
