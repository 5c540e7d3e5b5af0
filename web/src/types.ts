import type { INTERFACE_GLOBAL } from './config';

// Records exchanged with the application. 64- and 128-bit integers arrive as JSON
// numbers; above 2^53 they lose precision, which a size display can afford.

export interface ScanOptions {
  maxEntries?: number | null;
  maxDepth?: number | null;
  /** Asks for the report's sizeTree; an application without it ignores the key. */
  sizeTree?: boolean;
  /** Asks for the home volume's capacity and free space; an application without it ignores the key. */
  volume?: boolean;
}

export interface ScanRoot {
  label: string;
  path: string;
  bytes: number;
  files: number;
  dirs: number;
  accessible: boolean;
}

export interface DiskItem {
  label: string;
  path: string;
  bytes: number;
  files: number;
}

export interface ScanError {
  path: string;
  reason: string;
}

export interface ScanReport {
  scannedAtEpochMs: number;
  durationMs: number;
  cancelled: boolean;
  totalBytes: number;
  totalFiles: number;
  totalDirs: number;
  roots: ScanRoot[];
  topFiles: DiskItem[];
  topDirs: DiskItem[];
  skipped: ScanError[];
  errors: ScanError[];
  /** The home folder's disk: only when the scan was asked for it; null when the application could not read it. */
  volume?: { capacityBytes: number; availableBytes: number } | null;
  /** The home folder's largest folders and files, down several levels; only when the scan was asked for it. */
  sizeTree?: SizeNode;
}

/** One folder or file of the size tree. */
export interface SizeNode {
  name: string;
  path: string;
  bytes: number;
  files: number;
  /** "dir": walked into; "measured": sized whole, never has children; "file": a regular file. */
  kind: 'dir' | 'measured' | 'file';
  /** Largest first; only the children large enough to keep. */
  children: SizeNode[];
  /** Bytes and count of the children not kept. */
  otherBytes: number;
  otherCount: number;
}

export interface TrashResult {
  path: string;
  ok: boolean;
  error: string | null;
}

export interface ProtectedLocation {
  label: string;
  path: string;
  includedInDefaultScan: boolean;
  macosPermission: string;
}

export interface ScanEnvironment {
  appShell: boolean;
  appVersion: string;
  uiUrl: string;
  homePath: string;
  defaultScope: string;
  browserFolderPickerRequired: boolean;
  fullDiskAccessAutomatic: boolean;
  deletionMode: string;
  protectedLocations: ProtectedLocation[];
  excludedSystemRoots: string[];
}

/** Payload of the "scan-progress" event, at most about ten a second plus one with final set. */
export interface ScanProgress {
  entries: number;
  bytes: number;
  files: number;
  currentDir: string;
  elapsedMs: number;
  final: boolean;
}

/** The command interface the application's shell installs on window as INTERFACE_GLOBAL. */
export interface CommandInterface {
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

declare global {
  interface Window {
    [INTERFACE_GLOBAL]?: CommandInterface;
  }
}
