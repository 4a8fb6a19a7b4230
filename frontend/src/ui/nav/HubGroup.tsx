// The explorer's hub group: the profile and research notebooks, and the hub's flows (or their
// drafts to go on with). Collapsed until the user opens it; the choice is kept.
import { useState } from "react";
import { useT } from "../../shared/i18n";
import { useStore } from "../../store";
import type { Notebook } from "../../store/types";
import type { StringKey } from "../../strings";
import { LOCAL_KEYS, readLocal, writeLocal } from "../../store/localKeys";
import { TreeGroup } from "../common/TreeGroup";
import { openHubFlow, useHubFlow, type HubFlow } from "../../features/ai/hub/HubDialogs";
import { loadGoalPlanDraft, loadResearchDraft, loadSetupDraft } from "../../features/ai/hub/hubDrafts";

const FLOWS: { flow: HubFlow; start: StringKey; resume: StringKey; hasDraft: () => boolean }[] = [
  { flow: "setup", start: "hubSetup", resume: "hubSetupContinue", hasDraft: () => loadSetupDraft() !== null },
  {
    flow: "research",
    start: "hubResearch",
    resume: "hubResearchContinue",
    hasDraft: () => loadResearchDraft() !== null,
  },
  { flow: "goal", start: "hubGoalPlan", resume: "hubGoalPlanContinue", hasDraft: () => loadGoalPlanDraft() !== null },
];

export function HubGroup(props: { notebooks: Notebook[]; renderNotebook: (notebook: Notebook) => React.ReactNode }) {
  const t = useT();
  const [collapsed, setCollapsed] = useState(() => readLocal(LOCAL_KEYS.hubGroupCollapsed));
  // Drafts change while a flow is open: the labels are read again when it closes.
  useHubFlow((s) => s.open);
  const activeProfile = useStore((s) => s.pemroHub.activeProfileId);
  const profile = props.notebooks.find((nb) => nb.id === activeProfile && nb.kind === "profile");
  const toggle = () => {
    writeLocal(LOCAL_KEYS.hubGroupCollapsed, !collapsed);
    setCollapsed(!collapsed);
  };
  return (
    <TreeGroup
      label={t("hubGroup")}
      className="tags-group hub-group"
      heading="data-hub-heading"
      collapsed={collapsed}
      onToggle={toggle}
    >
      {() => (
        <>
          {props.notebooks.map(props.renderNotebook)}
          {profile && (
            <div
              role="treeitem"
              tabIndex={-1}
              className="tree-row hub-action"
              data-hub-action="edit-profile"
              style={{ paddingInlineStart: 28 }}
              onClick={() => openHubFlow("setup", { id: profile.id, name: profile.name })}
            >
              <span className="row-label">{t("hubEditProfile")}</span>
            </div>
          )}
          {FLOWS.map(({ flow, start, resume, hasDraft }) => (
            <div
              key={flow}
              role="treeitem"
              tabIndex={-1}
              className="tree-row hub-action"
              data-hub-action={flow}
              style={{ paddingInlineStart: 28 }}
              onClick={() => openHubFlow(flow)}
            >
              <span className="row-label">{t(hasDraft() ? resume : start)}</span>
            </div>
          ))}
        </>
      )}
    </TreeGroup>
  );
}
