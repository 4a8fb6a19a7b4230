// A group of the navigation tree under a heading row that opens and closes it (Tags, the hub). The
// heading is a row of the tree, so the tree's arrow keys open and close it as they do a notebook.
import type { ReactNode } from "react";
import { useT } from "../../shared/i18n";
import { Icon } from "./Icon";
import { TreeDisclosure } from "./TreeDisclosure";

export function TreeGroup(props: {
  label: string;
  className: string;
  // The heading's own attribute, by which the page's tests find it.
  heading: `data-${string}`;
  icon?: string;
  collapsed: boolean;
  onToggle(): void;
  // The group's rows, made only while it is open.
  children(): ReactNode;
}) {
  const t = useT();
  return (
    <div role="group" className={props.className} aria-label={props.label}>
      <div
        role="treeitem"
        aria-expanded={!props.collapsed}
        tabIndex={-1}
        className="tree-row tags-heading"
        {...{ [props.heading]: true }}
        onClick={props.onToggle}
      >
        <TreeDisclosure collapsed={props.collapsed} onToggle={props.onToggle} t={t} />
        {props.icon && <Icon name={props.icon} size={13} />}
        <span className="row-label">{props.label}</span>
      </div>
      {!props.collapsed && props.children()}
    </div>
  );
}
