// The widget library starts here; controls, dialogs and forms add their sources beside it.
namespace tarpon_widgets_anchor {
int anchor = 0;
}
