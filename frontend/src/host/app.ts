// The running application's identity.
import { invoke } from "./bridge";

// "0.1.2"; the page compares it with the last version it recorded to offer "What's new".
export const getVersion = (): Promise<string> => invoke("plugin:app|version", {});
