// Stands in for the workspace until the sidebar, list and detail view land.
export function AppLayout() {
  return (
    <main className="flex h-screen items-center justify-center" data-testid="workspace">
      <p className="text-muted-foreground">Workspace</p>
    </main>
  );
}
