// The update client: the check (one at a time; a second request shares the pending one), the
// automatic check shortly after start, the prompt, and the install.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { Commands } from "../../host/commands";
import type { Language } from "../../strings";
import { failureText } from "../../host/failures";

interface UpdateInfo {
  version: string;
  currentVersion: string;
  notes: string | null;
  notesAr: string | null;
  // True where this copy can install the update itself: a running AppImage replaces itself, and a
  // Debian package goes to the system's package manager. Otherwise the download page serves.
  canInstall: boolean;
}

type UpdateStatus = "idle" | "checking" | "available" | "upToDate" | "failed";

// Why the last install failed: "refused" when the system's password prompt was cancelled or the
// system did not allow it, and "signature" when the download is not the one the publisher signed;
// no new attempt over the network mends either. Nothing was installed in any case.
export type InstallFailure = "refused" | "signature" | "failed" | null;

// The core's answer when the package manager was not allowed to run (pkexec refused or cancelled).
const REFUSED_ANSWER = "the system did not allow the update to be installed";
// The core's answers when the downloaded bytes did not pass the signature check.
const SIGNATURE_ANSWER =
  /^the update's (signature|trusted comment) |^the update was signed with another key|^the configured public key /;

function installFailure(text: string): InstallFailure {
  if (text.includes(REFUSED_ANSWER)) return "refused";
  if (SIGNATURE_ANSWER.test(text)) return "signature";
  return "failed";
}

export interface UpdateView {
  status: UpdateStatus;
  info: UpdateInfo | null;
  promptOpen: boolean;
  installing: boolean;
  installFailure: InstallFailure;
}

export const START_CHECK_DELAY_MS = 8_000;

export interface UpdateClient {
  view: StoreApi<UpdateView>;
  check(): Promise<UpdateStatus>;
  // The About box's check and the automatic one: the prompt opens only for an update.
  checkQuietly(): Promise<void>;
  // "Check for updates": the prompt opens at once and shows how the check goes.
  checkWithPrompt(): Promise<void>;
  scheduleStartCheck(): () => void;
  install(): Promise<void>;
  closePrompt(): void;
}

function isUpdateInfo(value: unknown): value is UpdateInfo {
  if (!value || typeof value !== "object") return false;
  const v = value as Record<string, unknown>;
  return typeof v.version === "string" && typeof v.currentVersion === "string";
}

export function createUpdateClient(commands: Commands, inShell: () => boolean): UpdateClient {
  const view = createStore<UpdateView>(() => ({
    status: "idle",
    info: null,
    promptOpen: false,
    installing: false,
    installFailure: null,
  }));
  let pending: Promise<UpdateStatus> | null = null;

  const check = (): Promise<UpdateStatus> => {
    if (!inShell()) return Promise.resolve(view.getState().status);
    if (pending) return pending;
    view.setState({ status: "checking" });
    pending = commands
      .checkAppUpdate()
      .then(
        (answer) => {
          if (isUpdateInfo(answer)) {
            view.setState({ status: "available", info: answer, promptOpen: true, installFailure: null });
            return "available" as const;
          }
          view.setState({ status: "upToDate", info: null });
          return "upToDate" as const;
        },
        () => {
          view.setState({ status: "failed" });
          return "failed" as const;
        },
      )
      .finally(() => {
        pending = null;
      });
    return pending;
  };

  return {
    view,
    check,
    async checkQuietly() {
      await check();
    },
    async checkWithPrompt() {
      view.setState({ promptOpen: true });
      await check();
    },
    scheduleStartCheck() {
      const timer = setTimeout(() => void check(), START_CHECK_DELAY_MS);
      return () => clearTimeout(timer);
    },
    async install() {
      view.setState({ installing: true, installFailure: null });
      try {
        // A success ends with the application restarting into the new version.
        await commands.installAppUpdate();
      } catch (error) {
        view.setState({ installFailure: installFailure(failureText(error)) });
      } finally {
        view.setState({ installing: false });
      }
    },
    closePrompt() {
      if (!view.getState().installing) view.setState({ promptOpen: false });
    },
  };
}

// The release notes in the interface language, one entry per line without its bullet.
export function releaseNoteLines(info: Pick<UpdateInfo, "notes" | "notesAr">, language: Language): string[] {
  const text = language === "ar" && info.notesAr ? info.notesAr : info.notes;
  if (!text) return [];
  return text
    .split(/\r?\n/)
    .map((line) => line.replace(/^\s*[•-]\s*/, "").trim())
    .filter((line) => line.length > 0);
}
