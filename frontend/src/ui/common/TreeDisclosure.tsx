// The chevron that opens and closes a row of the navigation tree. It takes no Tab stop (the tree's
// arrow keys open and close rows), and its click toggles the row without choosing it. The row hands
// it the texts, so a row of a large tree keeps to the few subscriptions it has.
import type { Translate } from "../../shared/i18n";
import { Icon } from "./Icon";

export function TreeDisclosure({ collapsed, onToggle, t }: { collapsed: boolean; onToggle(): void; t: Translate }) {
  return (
    <button
      className={collapsed ? "disclosure" : "disclosure open"}
      tabIndex={-1}
      aria-label={collapsed ? t("expand") : t("collapse")}
      onClick={(e) => {
        e.stopPropagation();
        onToggle();
      }}
    >
      <Icon name="chevron" size={12} />
    </button>
  );
}
