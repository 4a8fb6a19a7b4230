// The product's pages and the feedback mail, at the addresses the build names (the shell hands them
// to the page before its scripts run): opened in the system's browser and mail program. The mail
// carries the version and the kind of system, nothing of the notes.
import { getVersion } from "../../host/app";
import { commands } from "../../host/commands";
import { failureText } from "../../host/failures";
import { raiseNotice } from "../../host/notices";
import { openUrl } from "../../host/opener";
import { currentT, type Translate } from "../../shared/i18n";

type ProductPage = "website" | "privacy" | "terms";

type BuildAddresses = Partial<Record<ProductPage | "feedback", unknown>>;

function buildAddresses(): BuildAddresses {
  if (typeof window === "undefined") return {};
  return (window.__TOVRIN_SERVICES__ as BuildAddresses | undefined) ?? {};
}

/** The page's web address when the build names one over HTTPS, else null. */
export function pageAddress(page: ProductPage, addresses: BuildAddresses = buildAddresses()): string | null {
  const address = addresses[page];
  return typeof address === "string" && /^https:\/\/[^\s/?#]+/i.test(address) ? address : null;
}

// A plain address: nothing that could end the address part of a mailto link or add headers to it.
const MAIL_ADDRESS = /^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$/;

interface FeedbackFacts {
  version: string;
  /** The kind of system, as the web view names it ("Linux x86_64"). */
  platform: string;
  /** The machine's memory in whole GB, when known. */
  memoryGb: number | null;
}

/**
 * The mailto address of the feedback mail: the build's address, a prepared subject, and a body that
 * leaves room for the user's words above the version and the system. Subject and body are
 * percent-encoded whole, so no text of theirs can add a header or a recipient. Null when the build
 * names no usable address.
 */
export function feedbackMail(address: unknown, facts: FeedbackFacts, t: Translate): string | null {
  if (typeof address !== "string" || !MAIL_ADDRESS.test(address)) return null;
  const system =
    facts.memoryGb !== null ? `${facts.platform}, ${t("feedbackMemory", { gb: facts.memoryGb })}` : facts.platform;
  const body = [t("feedbackBody"), "", "", "—", t("feedbackAbout", { version: facts.version, system })].join("\r\n");
  const query = `subject=${encodeURIComponent(t("feedbackSubject", { version: facts.version }))}&body=${encodeURIComponent(body)}`;
  return `mailto:${address}?${query}`;
}

// A failure of the system's handler carries its reason; a build without the address has none to give.
function notOpened(error?: unknown) {
  console.error("Could not open the page:", error ?? "the build names no address");
  raiseNotice({ kind: "error", title: "helpPageNotOpened", ...(error ? { detail: failureText(error) } : {}) });
}

/** Opens one of the product's pages in the browser. */
export function openProductPage(page: ProductPage): void {
  const address = pageAddress(page);
  if (!address) return notOpened();
  openUrl(address).catch(notOpened);
}

async function feedbackFacts(): Promise<FeedbackFacts> {
  const [version, specs] = await Promise.all([
    getVersion().catch(() => "?"),
    commands.getSystemSpecs().catch(() => null),
  ]);
  const memoryGb = specs && Number.isFinite(specs.ram_gb) && specs.ram_gb > 0 ? Math.round(specs.ram_gb) : null;
  return { version, platform: navigator.platform || "Linux", memoryGb };
}

/** Starts a feedback mail in the user's mail program. */
export async function sendFeedback(): Promise<void> {
  const mail = feedbackMail(buildAddresses().feedback, await feedbackFacts(), currentT());
  if (!mail) return notOpened();
  await openUrl(mail).catch(notOpened);
}
