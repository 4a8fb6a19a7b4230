// The views of the blocks the editor draws itself: pictures, videos and dividers, and task items.
import type { Node as PmNode } from "prosemirror-model";
import { EditorView, type NodeView } from "prosemirror-view";
import { toggleTask } from "./blockCommands";
import { parseImageData, parseVideoData, showAssetImage } from "./mediaData";
import { playerAddress, playerFrame } from "./videoPlayer";
import { ENGLISH_TEXTS } from "./editorTexts";
import type { NoteEditorOptions } from "./types";

export class AtomView implements NodeView {
  dom: HTMLElement;
  constructor(
    private node: PmNode,
    private options: NoteEditorOptions,
  ) {
    this.dom = document.createElement("div");
    this.render();
  }

  update(node: PmNode): boolean {
    if (node.type !== this.node.type) return false;
    // The same block again (a selection or a redraw nearby) keeps what is shown, a playing video too.
    const same = node.eq(this.node);
    this.node = node;
    if (!same) this.render();
    return true;
  }

  ignoreMutation(): boolean {
    return true;
  }

  stopEvent(event: Event): boolean {
    return (event.target as HTMLElement).closest?.(".be-video-play, .be-video-frame") != null;
  }

  private render(): void {
    const { node, dom } = this;
    dom.className = `be-block ${node.type.name.replace("_", "-").replace("table-block", "be-table").replace("tasks-block", "be-tasks")}`;
    dom.classList.add(`be-${node.type.name}`);
    dom.contentEditable = "false";
    dom.dir = node.attrs.dir === 2 ? "rtl" : node.attrs.dir === 1 ? "ltr" : "auto";
    if (node.attrs.indent) dom.dataset.indent = String(node.attrs.indent);
    dom.replaceChildren();
    switch (node.type.name) {
      case "divider":
        dom.append(document.createElement("hr"));
        break;
      case "image": {
        const data = parseImageData(node.attrs.attr);
        // The source as stored, for the actions that open the picture on its own (a picture held
        // as data in the note may be large: those read it from its img).
        if (!data.src.startsWith("data:")) dom.dataset.src = data.src;
        const img = document.createElement("img");
        img.alt = data.alt ?? "";
        if (data.displayWidth) img.width = Math.round(data.displayWidth);
        if (data.src.startsWith("asset://")) {
          showAssetImage(img, data.src, this.options.resolveAsset);
        } else if (/^(https?:|data:image\/)/i.test(data.src)) {
          img.src = data.src;
        }
        dom.append(img);
        if (data.caption) {
          const caption = document.createElement("div");
          caption.className = "be-caption";
          caption.textContent = data.caption;
          dom.append(caption);
        }
        break;
      }
      case "video": {
        const data = parseVideoData(node.attrs.attr);
        const box = document.createElement("div");
        box.className = "be-video-box";
        if (data?.aspectRatio) box.style.aspectRatio = String(data.aspectRatio);
        const name = data
          ? `${data.provider === "youtube" ? "YouTube" : "Vimeo"} · ${data.caption ?? data.videoId}`
          : "";
        const address = data ? playerAddress(data) : null;
        if (address) {
          const texts = this.options.texts ?? ENGLISH_TEXTS;
          const play = document.createElement("button");
          play.type = "button";
          play.className = "be-video-play";
          play.textContent = `▶ ${name}`;
          play.title = texts.playVideo;
          play.setAttribute("aria-label", `${texts.playVideo}: ${name}`);
          play.addEventListener("click", () => box.replaceChildren(playerFrame(address, name)));
          box.append(play);
        } else {
          box.textContent = `▶ ${name}`;
        }
        dom.append(box);
        break;
      }
    }
  }
}

export class TaskItemView implements NodeView {
  dom: HTMLElement;
  contentDOM: HTMLElement;
  constructor(
    private node: PmNode,
    view: EditorView,
    getPos: () => number | undefined,
  ) {
    this.dom = document.createElement("div");
    const check = document.createElement("span");
    check.className = "be-check";
    check.contentEditable = "false";
    check.addEventListener("mousedown", (event) => {
      // Only the main button ticks; the context button opens the box's style instead.
      if (event.button !== 0) return;
      event.preventDefault();
      const pos = getPos();
      if (pos !== undefined) toggleTask(pos)(view.state, view.dispatch);
    });
    this.contentDOM = document.createElement("div");
    this.contentDOM.className = "be-task-text";
    this.dom.append(check, this.contentDOM);
    this.apply();
  }

  update(node: PmNode): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.apply();
    return true;
  }

  private apply(): void {
    const a = this.node.attrs;
    this.dom.className = "be-block be-list be-task";
    this.dom.dir = a.dir === 2 ? "rtl" : a.dir === 1 ? "ltr" : "auto";
    if (a.indent) this.dom.dataset.indent = String(a.indent);
    else delete this.dom.dataset.indent;
    this.dom.style.textAlign = ["", "left", "center", "right", "justify"][a.align] ?? "";
  }
}
