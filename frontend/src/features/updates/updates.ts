// The running page's update client over the core.
import { useStore as useVanilla } from "zustand";
import { commands } from "../../host/commands";
import { inShell } from "../account/account";
import { createUpdateClient, type UpdateView } from "./updateClient";

export const updateClient = createUpdateClient(commands, inShell);

export function useUpdateView<T>(select: (view: UpdateView) => T): T {
  return useVanilla(updateClient.view, select);
}
