// The stand-in backend's test controls (only present in test mode) and the poll over their answers,
// as every test reaches them.
export { eventually } from '../../backend/testSupport/eventually';
export { TestControls as StandIn, type SeededUser } from '../../backend/testSupport/testControls';
