// The frame of the page's modal dialogs: the dimmed backdrop, a press on which closes the dialog,
// and the dialog with its title, body and buttons. The one modal focus trap (ui/common/modalFocus.ts)
// finds it by its role and keeps Tab inside, so a dialog adds no Tab handler of its own.
import type { ReactNode } from "react";

export function DialogFrame(props: {
  title: string;
  // The dialog's own class, beside "dialog".
  className: string;
  onClose(): void;
  // Escape closes it here: for a dialog the page's own Escape does not know.
  escapeCloses?: boolean;
  // Drawn before the title, in one row with it.
  icon?: ReactNode;
  data?: Record<`data-${string}`, string>;
  buttons: ReactNode;
  children: ReactNode;
}) {
  const title = <h2 className="dialog-title">{props.title}</h2>;
  return (
    <div className="dialog-backdrop" onMouseDown={props.onClose}>
      <div
        className={`dialog ${props.className}`}
        role="dialog"
        aria-modal="true"
        aria-label={props.title}
        {...props.data}
        onMouseDown={(e) => e.stopPropagation()}
        onKeyDown={(e) => {
          if (props.escapeCloses && e.key === "Escape") {
            e.preventDefault();
            props.onClose();
          }
        }}
      >
        {props.icon ? (
          <div className="dialog-head">
            {props.icon}
            {title}
          </div>
        ) : (
          title
        )}
        {props.children}
        <div className="dialog-actions">{props.buttons}</div>
      </div>
    </div>
  );
}
