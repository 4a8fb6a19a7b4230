// The Tasks templates dialog: naming a Tasks block to keep it as a template, or choosing a kept
// template (by category) to insert as a new Tasks block, and deleting templates no longer wanted.
import { useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { useT } from "../../shared/i18n";
import { toast } from "../../shared/overlays";
import { useStore } from "../../store";
import { useTaskTemplatesStore } from "../../store/smallStores";
import {
  blockFromTemplate,
  DEFAULT_CATEGORY,
  deleteTaskTemplate,
  saveTaskTemplate,
  templatesByCategory,
  useTemplateDialog,
} from "./taskTemplates";
import "./taskTemplates.css";

function SaveForm({ attr, suggested, onClose }: { attr: string; suggested: string; onClose(): void }) {
  const t = useT();
  const templates = useTaskTemplatesStore((s) => s.templates);
  const categories = [...new Set([DEFAULT_CATEGORY, ...templates.map((x) => x.category)])];
  const [name, setName] = useState(suggested);
  const [category, setCategory] = useState(DEFAULT_CATEGORY);
  const [problem, setProblem] = useState("");
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  const save = () => {
    const outcome = saveTaskTemplate(name, category, attr);
    if (outcome === "unnamed") return field.current?.focus();
    if (outcome === "full") return setProblem(t("tasksTemplateFull"));
    if (outcome === "empty") return setProblem(t("tasksTemplateEmpty"));
    toast(t(outcome === "replaced" ? "tasksTemplateReplaced" : "tasksTemplateSaved", { name: name.trim() }));
    onClose();
  };
  return (
    <form
      className="dialog templates-dialog"
      role="dialog"
      aria-modal="true"
      aria-label={t("tasksSaveTemplate")}
      data-mode="save"
      onMouseDown={(e) => e.stopPropagation()}
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <h2 className="dialog-title">{t("tasksSaveTemplate")}</h2>
      <label className="field">
        <span className="field-label">{t("tasksTemplateName")}</span>
        <input
          ref={field}
          className="text-input"
          data-field="template-name"
          dir="auto"
          maxLength={80}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
      </label>
      <label className="field">
        <span className="field-label">{t("tasksTemplateCategory")}</span>
        <input
          className="text-input"
          data-field="template-category"
          dir="auto"
          maxLength={40}
          list="template-categories"
          value={category}
          onChange={(e) => setCategory(e.target.value)}
        />
        <datalist id="template-categories">
          {categories.map((c) => (
            <option key={c} value={c} />
          ))}
        </datalist>
      </label>
      {problem && (
        <p className="mark-problem" role="alert">
          {problem}
        </p>
      )}
      <div className="dialog-actions">
        <span className="toolbar-spacer" />
        <button type="button" className="button" onClick={onClose}>
          {t("cancel")}
        </button>
        <button type="submit" className="button primary" data-action="save-template" disabled={!name.trim()}>
          {t("tasksSaveTemplate")}
        </button>
      </div>
    </form>
  );
}

function InsertList({ onInsert, onClose }: { onInsert(data: string): void; onClose(): void }) {
  const t = useT();
  const language = useStore((s) => s.language);
  const templates = useTaskTemplatesStore((s) => s.templates);
  const list = useRef<HTMLDivElement>(null);
  useEffect(() => {
    list.current?.querySelector<HTMLElement>("[data-action='insert-template']")?.focus();
  }, []);
  const groups = templatesByCategory(templates, language);
  return (
    <div
      className="dialog templates-dialog"
      role="dialog"
      aria-modal="true"
      aria-label={t("tasksTemplatesTitle")}
      data-mode="insert"
      onMouseDown={(e) => e.stopPropagation()}
    >
      <h2 className="dialog-title">{t("tasksTemplatesTitle")}</h2>
      {templates.length === 0 && <p className="dialog-body">{t("tasksTemplatesNone")}</p>}
      <div className="templates-list" ref={list}>
        {groups.map(([category, items]) => (
          <section key={category} className="templates-group" aria-label={category}>
            <h3 className="templates-category" dir="auto">
              {category}
            </h3>
            {items.map((template) => (
              <div key={template.id} className="template-row" data-template={template.name}>
                <button
                  className="template-insert"
                  data-action="insert-template"
                  onClick={() => onInsert(JSON.stringify(blockFromTemplate(template)))}
                >
                  <span className="template-name" dir="auto">
                    {template.name}
                  </span>
                  <span className="template-count">
                    {t("tasksTemplateCount", { count: template.data.tasks.length })}
                  </span>
                </button>
                <button
                  className="icon-button template-delete"
                  data-action="delete-template"
                  aria-label={`${t("tasksTemplateDelete")}: ${template.name}`}
                  title={t("tasksTemplateDelete")}
                  onClick={() => {
                    flushSync(() => deleteTaskTemplate(template.id));
                    // The button went with its row: the keyboard stays in the dialog.
                    list.current
                      ?.closest(".dialog")
                      ?.querySelector<HTMLElement>("[data-action='insert-template'], [data-action='close-templates']")
                      ?.focus();
                    toast(t("tasksTemplateDeleted", { name: template.name }));
                  }}
                >
                  ×
                </button>
              </div>
            ))}
          </section>
        ))}
      </div>
      <div className="dialog-actions">
        <span className="toolbar-spacer" />
        <button className="button" data-action="close-templates" onClick={onClose}>
          {t("close")}
        </button>
      </div>
    </div>
  );
}

/** The templates dialog while it is open; closing gives the keyboard back to the note. */
export function TemplatesDialogHost() {
  const dialog = useTemplateDialog((s) => s.dialog);
  if (!dialog) return null;
  const close = () => {
    const target = useTemplateDialog.getState().target;
    flushSync(() => useTemplateDialog.getState().close());
    target?.focus();
  };
  const insert = (data: string) => {
    const target = useTemplateDialog.getState().target;
    flushSync(() => useTemplateDialog.getState().close());
    if (!target) return;
    target.focus();
    if (!target.insertTasks(data)) target.focus();
  };
  return (
    <div
      className="dialog-backdrop"
      onMouseDown={close}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          close();
        }
      }}
    >
      {dialog.mode === "save" ? (
        <SaveForm attr={dialog.attr} suggested={dialog.suggested} onClose={close} />
      ) : (
        <InsertList onInsert={insert} onClose={close} />
      )}
    </div>
  );
}
